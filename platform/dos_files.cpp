#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/state.h"

namespace platform {
namespace {

// The host descriptor of a handle, -1 when it is not an open file.
int descriptorOf(const DosFiles& files, pc::dos::Handle handle) {
    const int slot = handle - FIRST_FILE_HANDLE;
    if (slot < 0 || slot >= FILE_HANDLES) {
        return -1;
    }
    return files.fds[slot];
}

pc::dos::Handle openInDirectory(DosFiles& files, const char* name) {
    if (files.directoryFd < 0 || name == nullptr || name[0] == '\0') {
        return pc::dos::NO_HANDLE;
    }
    int slot = 0;
    while (slot < FILE_HANDLES && files.fds[slot] >= 0) {
        ++slot;
    }
    if (slot == FILE_HANDLES) {
        return pc::dos::NO_HANDLE;  // too many open files
    }
    // Non-blocking so that a FIFO named like the file cannot hang the open;
    // read-only, so that neither contents nor time stamp can change.
    const int fd = openat(files.directoryFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return pc::dos::NO_HANDLE;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);  // a folder, FIFO or device is not a file to read
        return pc::dos::NO_HANDLE;
    }
    files.fds[slot] = fd;
    return static_cast<pc::dos::Handle>(FIRST_FILE_HANDLE + slot);
}

}  // namespace

void openDosDirectory(DosFiles& files, const std::string& directory) {
    for (int& fd : files.fds) {
        fd = -1;
    }
    files.directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void closeDosFiles(DosFiles& files) {
    for (int& fd : files.fds) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    if (files.directoryFd >= 0) {
        close(files.directoryFd);
        files.directoryFd = -1;
    }
}

}  // namespace platform

namespace pc::dos {

using platform::machine;

Handle openFile(const char* name) {
    auto* m = machine();
    if (m == nullptr) {
        return NO_HANDLE;
    }
    platform::checkPower(m->processor);
    const Handle handle = platform::openInDirectory(m->files, name);
    m->trace.dos(0x3D, [&](platform::TraceRecord& r) {
        platform::setTraceText(r, name != nullptr ? name : "");
        r.handle = static_cast<uint16_t>(handle);
        r.failed = handle == NO_HANDLE;
    });
    return handle;
}

bool fileTime(Handle handle, int32_t* seconds) {
    auto* m = machine();
    if (m == nullptr) {
        return false;
    }
    platform::checkPower(m->processor);
    const int fd = platform::descriptorOf(m->files, handle);
    struct stat status {};
    bool ok = fd >= 0 && seconds != nullptr && fstat(fd, &status) == 0 &&
              status.st_mtime >= std::numeric_limits<int32_t>::min() &&
              status.st_mtime <= std::numeric_limits<int32_t>::max();
    if (ok) {
        *seconds = static_cast<int32_t>(status.st_mtime);
    }
    m->trace.dos(0x57, [&](platform::TraceRecord& r) {
        r.handle = static_cast<uint16_t>(handle);
        r.second = ok ? static_cast<uint32_t>(status.st_mtime) : 0;
        r.failed = !ok;
    });
    return ok;
}

bool seek(Handle handle, int32_t offset) {
    auto* m = machine();
    if (m == nullptr) {
        return false;
    }
    platform::checkPower(m->processor);
    const int fd = platform::descriptorOf(m->files, handle);
    const bool ok = fd >= 0 && offset >= 0 && lseek(fd, offset, SEEK_SET) == offset;
    m->trace.dos(0x42, [&](platform::TraceRecord& r) {
        r.handle = static_cast<uint16_t>(handle);
        r.first = static_cast<uint32_t>(offset);
        r.second = static_cast<uint32_t>(offset);
        r.failed = !ok;
    });
    return ok;
}

int32_t read(Handle handle, void* buffer, int32_t count) {
    auto* m = machine();
    if (m == nullptr) {
        return -1;
    }
    platform::checkPower(m->processor);
    const int fd = platform::descriptorOf(m->files, handle);
    int32_t total = -1;
    if (fd >= 0 && count >= 0 && (buffer != nullptr || count == 0)) {
        total = 0;
        auto* bytes = static_cast<uint8_t*>(buffer);
        while (total < count) {
            const ssize_t got = ::read(fd, bytes + total, static_cast<size_t>(count - total));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                total = -1;
                break;
            }
            if (got == 0) {
                break;  // end of file: a short read
            }
            total += static_cast<int32_t>(got);
        }
    }
    m->trace.dos(0x3F, [&](platform::TraceRecord& r) {
        r.handle = static_cast<uint16_t>(handle);
        r.first = static_cast<uint32_t>(count);
        r.second = static_cast<uint32_t>(total);
        r.failed = total < 0;
    });
    return total;
}

void closeFile(Handle handle) {
    auto* m = machine();
    if (m == nullptr) {
        return;
    }
    platform::checkPower(m->processor);
    const int slot = handle - platform::FIRST_FILE_HANDLE;
    if (slot >= 0 && slot < platform::FILE_HANDLES && m->files.fds[slot] >= 0) {
        close(m->files.fds[slot]);
        m->files.fds[slot] = -1;
    }
    m->trace.dos(0x3E, [&](platform::TraceRecord& r) { r.handle = static_cast<uint16_t>(handle); });
}

}  // namespace pc::dos
