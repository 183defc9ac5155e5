// Any path as the output of a command, in a folder that holds what an output
// must never replace: the run's inputs (and a hard link and symbolic links to
// them), a folder, a FIFO, a socket, a device behind a link, dangling and
// looping links, and temporaries of earlier writes, one abandoned and one
// still being written. Whatever the path, the inputs keep their bytes, nothing
// is left beside the output, a temporary still being written is left alone,
// and a write that is said done put exactly its bytes at the file the path
// names.
// Paths stay inside the folder (no ".." and no leading "/").
//
// The first byte picks how the rest, the path, is written: as a whole file,
// twice in one batch as unpack writes (durable or not, with times or not), or
// opened in place as a trace is, and
// whether under a file-size limit that the bytes pass, so that the write
// fails and must leave everything as it was. Its high four bits name a call
// into the system that fails as the system fails it (a full disk, a file
// system without unnamed files, a name taken meanwhile): whatever fails, an
// output said not written keeps what it held.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "tools/output/output_batch.h"
#include "tools/output/output_file.h"
#include "tools/output/system_calls.h"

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
    fs::create_symlink("in/missing", r + "/link-to-missing");
    mkfifo((r + "/fifo").c_str(), 0644);
    sockaddr_un socketName{};
    socketName.sun_family = AF_UNIX;
    const std::string socketPath = r + "/socket";
    socketPath.copy(socketName.sun_path, sizeof socketName.sun_path - 1);
    const int bound = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bound < 0 ||
        bind(bound, reinterpret_cast<const sockaddr*>(&socketName), sizeof socketName) != 0) {
        __builtin_trap();
    }
    close(bound);
    // Temporaries as a killed write and a running one leave them.
    std::ofstream(r + "/.folio-abandone") << "half written";
    std::ofstream(r + "/.folio-beingwri") << "being written";
    std::ofstream(r + "/.plain.folio-x1y2z3") << "an older kind, recent";
    fs::create_symlink("in/data", r + "/.folio-linktoin");
    static int held = -1;
    if (held >= 0) {
        close(held);
    }
    held = open((r + "/.folio-beingwri").c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0) {
        __builtin_trap();
    }
}

// Calls failed as the system fails them, once or every time.
struct Fault {
    output::SystemCall call;
    int error;
    bool once;
};
using output::SystemCall;
constexpr bool EVERY = false;
constexpr bool ONCE = true;

// By the first byte's high four bits (1 to 15; 0 fails nothing), for a whole
// file and for one opened in place.
const std::vector<std::vector<Fault>> WHOLE_FILE_FAULTS = {
    {},
    {{SystemCall::openUnnamed, EOPNOTSUPP, EVERY}},
    {{SystemCall::openUnnamed, EACCES, EVERY}},
    {{SystemCall::openUnnamed, EOPNOTSUPP, EVERY}, {SystemCall::openNamed, EEXIST, ONCE}},
    {{SystemCall::openUnnamed, EOPNOTSUPP, EVERY}, {SystemCall::openNamed, ENOSPC, EVERY}},
    {{SystemCall::openUnnamed, EOPNOTSUPP, EVERY}, {SystemCall::write, ENOSPC, EVERY}},
    {{SystemCall::setPermissions, EPERM, EVERY}},
    {{SystemCall::write, EINTR, ONCE}},
    {{SystemCall::write, ENOSPC, EVERY}},
    {{SystemCall::sync, EIO, EVERY}},
    {{SystemCall::setTimes, EPERM, EVERY}},
    // A new name taken meanwhile, and then the temporary's name too.
    {{SystemCall::linkFree, EEXIST, ONCE}, {SystemCall::link, EEXIST, ONCE}},
    {{SystemCall::linkFree, ENOENT, EVERY}, {SystemCall::link, ENOENT, EVERY}},
    {{SystemCall::close, EIO, EVERY}},
    {{SystemCall::rename, EACCES, EVERY}},
    {{SystemCall::lock, EWOULDBLOCK, EVERY}},
};
const std::vector<std::vector<Fault>> IN_PLACE_FAULTS = {
    {},
    // A link or a pipe put in place between finding the name and opening it.
    {{SystemCall::openInPlace, ELOOP, ONCE}},
    {{SystemCall::openInPlace, ENXIO, ONCE}},
    {{SystemCall::openInPlace, ELOOP, EVERY}},
    {{SystemCall::openInPlace, EACCES, EVERY}},
    {{SystemCall::statOpened, EIO, EVERY}},
    {{SystemCall::truncate, EIO, EVERY}},
};

std::vector<Fault> faults;  // those still to come

int injected(SystemCall call) {
    for (auto f = faults.begin(); f != faults.end(); ++f) {
        if (f->call == call) {
            const int error = f->error;
            if (f->once) {
                faults.erase(f);
            }
            return error;
        }
    }
    return 0;
}

void failCalls(uint8_t mode) {
    const bool inPlace = (mode & 1) != 0;
    const auto& table = inPlace ? IN_PLACE_FAULTS : WHOLE_FILE_FAULTS;
    const size_t pick = mode >> 4;
    faults = pick < table.size() ? table[pick] : std::vector<Fault>{};
    output::setFaultHook(faults.empty() ? nullptr : injected);
}

// What a write left: the file the path names may be new (a write said done,
// or a file opened in place, which stays as the write left it), and whether
// the write was said done.
struct Written {
    bool mayBeNew = false;
    bool done = false;
};

// Writes bytes to path as the mode says.
Written writeByMode(uint8_t mode, const std::string& path, const std::vector<std::string>& inputs,
                    const std::vector<uint8_t>& bytes) {
    static const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    const bool inPlace = (mode & 1) != 0;
    const bool limited = (mode & 8) != 0 && !bytes.empty();
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // A write past the limit fails with EFBIG, as folio-pack takes it, rather
    // than raising the signal the fuzzing engine takes as a finding.
    struct sigaction ignore {};
    struct sigaction engine {};
    ignore.sa_handler = SIG_IGN;
    if (limited) {
        const rlimit limit{bytes.size() - 1, unlimited.rlim_max};
        sigaction(SIGXFSZ, &ignore, &engine);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    Written written;
    failCalls(mode);
    try {
        if (inPlace) {
            const int fd = output::openInPlace(path, inputs);
            written.mayBeNew = true;
            written.done =
                write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            if (close(fd) != 0) {
                written.done = false;
            }
        } else {
            output::Options options{inputs};
            options.durable = (mode & 2) != 0;
            options.times = (mode & 4) != 0 ? times : nullptr;
            // As unpack writes, in a batch: the second write goes through the
            // folder and inputs the first found, and must land where it did.
            output::Batch batch;
            output::writeFile(path, bytes, options);
            written.mayBeNew = true;
            output::writeFile(path, bytes, options);
            batch.finish();
            written.done = true;
        }
    } catch (const output::Error&) {
    }
    output::setFaultHook(nullptr);
    if (limited) {
        setrlimit(RLIMIT_FSIZE, &unlimited);
        sigaction(SIGXFSZ, &engine, nullptr);
    }
    if (limited && written.done) {
        __builtin_trap();  // said written past the file-size limit
    }
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::set<std::string> before = names();
    if (size < 2) {
        return 0;
    }
    const uint8_t mode = bytes[0];
    std::string relative(reinterpret_cast<const char*>(bytes + 1), size - 1);
    if (relative.size() > 300 || relative.find('\0') != std::string::npos || relative[0] == '/' ||
        relative.find("..") != std::string::npos) {
        return 0;
    }
    const std::string path = root() + "/" + relative;
    const std::vector<std::string> inputs = {root() + "/in/data", root() + "/in/picture.png"};
    const std::vector<uint8_t> content(bytes, bytes + size);
    std::string target;
    std::string held;  // what the target held before, if it was a file
    Written written;
    try {
        target = output::checkTarget(path, inputs);
        held = contents(target);
        written = writeByMode(mode, path, inputs, content);
    } catch (const output::Error&) {
    }
    if (!written.mayBeNew && !target.empty() && contents(target) != held) {
        __builtin_trap();  // said not written, yet what the path names changed
    }
    for (const std::string& input : inputs) {
        if (contents(input) != INPUT_BYTES) {
            __builtin_trap();  // an input replaced
        }
    }
    struct stat status {};
    if (written.done && (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
                         contents(target) != std::string(content.begin(), content.end()))) {
        __builtin_trap();  // said written, yet the file the path names is not the bytes
    }
    // Only the target may be new: no temporary is left anywhere, and the one
    // still being written stays.
    std::set<std::string> after = names();
    if (!after.count(root() + "/.folio-beingwri") && target != root() + "/.folio-beingwri") {
        __builtin_trap();
    }
    for (const std::string& name : after) {
        if (!before.count(name) &&
            (!written.mayBeNew || fs::weakly_canonical(name) != fs::weakly_canonical(target))) {
            __builtin_trap();
        }
    }
    if (after != before || written.mayBeNew) {
        makeFolder();
    }
    return 0;
}
