#include "fuzz/scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fuzz_scratch {
namespace {

std::string made;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

}  // namespace

const std::string& folder() {
    if (made.empty()) {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0) {
            base = std::filesystem::temp_directory_path();
        }
        std::string name = (base / "folio-fuzz-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        made = name;
        std::atexit(removeFolder);
    }
    return made;
}

std::string writeFile(const std::string& name, std::span<const uint8_t> bytes) {
    std::string path = folder() + "/" + name;
    // Written over what the last input left, then cut to length: the file's
    // memory is kept rather than given back and taken again for each input.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || close(fd) != 0) {
        std::abort();
    }
    return path;
}

}  // namespace fuzz_scratch
