// Any path as the output of a command, in a folder that holds what an output
// must never replace: the run's inputs (and a hard link and symbolic links to
// them), a folder, a FIFO, a device behind a link, dangling and looping links.
// Whatever the path, the inputs keep their bytes, nothing is left beside the
// output, and a write that is said done put exactly its bytes at the file
// the path names. Paths stay inside the folder (no ".." and no leading "/").
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "tools/output/output_file.h"

namespace {

namespace fs = std::filesystem;

const std::string INPUT_BYTES = "the book, never to be replaced";

std::string root() {
    return fuzz_scratch::folder() + "/out";
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name under the root, links not followed.
std::set<std::string> names() {
    std::set<std::string> all;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        all.insert(it->path().string());
    }
    return all;
}

void makeFolder() {
    const std::string r = root();
    fs::remove_all(r);
    fs::create_directories(r + "/in");
    fs::create_directories(r + "/dir/sub");
    std::ofstream(r + "/in/data") << INPUT_BYTES;
    std::ofstream(r + "/in/picture.png") << INPUT_BYTES;
    std::ofstream(r + "/plain") << "an earlier output";
    fs::create_hard_link(r + "/in/data", r + "/hard");
    fs::create_symlink("in/data", r + "/link-to-input");
    fs::create_symlink(r + "/in", r + "/link-to-in");
    fs::create_symlink("dir", r + "/link-to-dir");
    fs::create_symlink("nowhere/at/all", r + "/dangling");
    fs::create_symlink("loop", r + "/loop");
    fs::create_symlink("/dev/null", r + "/link-to-null");
    mkfifo((r + "/fifo").c_str(), 0644);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::set<std::string> before = names();
    std::string relative(reinterpret_cast<const char*>(bytes), size);
    if (relative.empty() || relative.size() > 300 || relative.find('\0') != std::string::npos ||
        relative[0] == '/' || relative.find("..") != std::string::npos) {
        return 0;
    }
    const std::string path = root() + "/" + relative;
    const std::vector<std::string> inputs = {root() + "/in/data", root() + "/in/picture.png"};
    const std::vector<uint8_t> written(bytes, bytes + size);
    bool wrote = false;
    std::string target;
    try {
        target = output::checkTarget(path, inputs);
        output::writeFile(path, written, {inputs});
        wrote = true;
    } catch (const output::Error&) {
    }
    for (const std::string& input : inputs) {
        if (contents(input) != INPUT_BYTES) {
            __builtin_trap();  // an input replaced
        }
    }
    struct stat status {};
    if (wrote && (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
                  contents(target) != std::string(written.begin(), written.end()))) {
        __builtin_trap();  // said written, yet the file the path names is not the bytes
    }
    // Only the target may be new: no temporary is left anywhere.
    std::set<std::string> after = names();
    for (const std::string& name : after) {
        if (!before.count(name) &&
            (!wrote || fs::weakly_canonical(name) != fs::weakly_canonical(target))) {
            __builtin_trap();
        }
    }
    if (after != before || wrote) {
        makeFolder();
    }
    return 0;
}
