#include "tools/input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace input {
namespace {

std::string reasonFor(int error) {
    return error == ENOENT ? "no such file" : std::strerror(error);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

void checkReadable(const std::string& path) {
    struct stat status {};
    if (path.find('\0') != std::string::npos)
        throw Error("the file name holds a NUL byte");
    if (::stat(path.c_str(), &status) != 0)
        throw Error(path + ": " + reasonFor(errno));
    if (S_ISDIR(status.st_mode))
        throw Error(path + ": a folder, not a file");
}

std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, const std::string& what) {
    checkReadable(path);
    // Non-blocking open, so that a FIFO with no writer is not waited on.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        throw Error(path + ": " + reasonFor(errno));
    int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    auto tooLarge = [&] {
        return Error(path + ": too large for " + what + " (more than " + std::to_string(maxBytes) +
                     " bytes)");
    };
    // A regular file says its size: one too large is not read at all.
    struct stat status {};
    if (::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) > maxBytes) {
        throw tooLarge();
    }
    std::vector<uint8_t> bytes;
    size_t chunk = 65536;
    for (;;) {
        size_t have = bytes.size();
        if (have > maxBytes)
            throw tooLarge();
        bytes.resize(have + chunk);
        ssize_t got = ::read(file.fd, bytes.data() + have, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(have);
                continue;
            }
            throw Error(path + ": cannot read: " + std::strerror(errno));
        }
        bytes.resize(have + static_cast<size_t>(got));
        if (got == 0)
            return bytes;
    }
}

}  // namespace input
