#include "tools/input/input_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/input/quoted.h"

namespace input {
namespace {

std::string reasonFor(int error) {
    return error == ENOENT ? "no such file" : std::strerror(error);
}

// What a file of that mode is, for "PATH: KIND, not a file".
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// A pipe with no name: one the shell or a parent handed over, not a FIFO
// that lives in a folder.
bool isUnnamedPipe(int fd) {
    struct statfs system {};
    return fstatfs(fd, &system) == 0 && system.f_type == PIPEFS_MAGIC;
}

}  // namespace

OpenFile::~OpenFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

int OpenFile::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

OpenFile openFile(const std::string& path, Accept accept) {
    if (path.find('\0') != std::string::npos)
        throw Error("the file name holds a NUL byte");
    const std::string named = escaped(path);
    // Non-blocking, so that a FIFO with no writer or a device that waits for
    // a carrier is not waited on; O_NOCTTY, so that a terminal never becomes
    // ours.
    OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd() < 0)
        throw Error(named + ": " + reasonFor(errno));
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        throw Error(named + ": " + reasonFor(errno));
    const bool pipeTaken =
        accept == Accept::regularFileOrPipe && S_ISFIFO(status.st_mode) && isUnnamedPipe(file.fd());
    if (!S_ISREG(status.st_mode) && !pipeTaken)
        throw Error(named + ": " + kindOf(status.st_mode) + ", not a file");
    int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw Error(named + ": " + reasonFor(errno));
    return file;
}

void checkReadable(const std::string& path) {
    openFile(path);
}

std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes, const std::string& what,
                              Accept accept) {
    OpenFile file = openFile(path, accept);
    auto tooLarge = [&] {
        return Error(escaped(path) + ": too large for " + what + " (more than " +
                     std::to_string(maxBytes) + " bytes)");
    };
    // A regular file says its size: one too large is not read at all.
    struct stat status {};
    if (::fstat(file.fd(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) > maxBytes) {
        throw tooLarge();
    }
    std::vector<uint8_t> bytes;
    // A regular file in one read of its size and one that finds the end: no
    // growing and copying of megabytes of pictures.
    size_t chunk = 65536;
    if (S_ISREG(status.st_mode))
        chunk = std::max(chunk, static_cast<size_t>(status.st_size) + 1);
    for (;;) {
        size_t have = bytes.size();
        if (have > maxBytes)
            throw tooLarge();
        bytes.resize(have + chunk);
        ssize_t got = ::read(file.fd(), bytes.data() + have, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(have);
                continue;
            }
            throw Error(escaped(path) + ": cannot read: " + std::strerror(errno));
        }
        bytes.resize(have + static_cast<size_t>(got));
        if (got == 0)
            return bytes;
    }
}

}  // namespace input
