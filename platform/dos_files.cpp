#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/machine.h"
#include "platform/state.h"

namespace platform {
namespace {

// The open file of a handle, nullptr when it is not one.
OpenFile* openFileOf(DosFiles& files, pc::dos::Handle handle) {
    const int slot = handle - FIRST_FILE_HANDLE;
    if (slot < 0 || slot >= FILE_HANDLES || files.open[slot].fd == FREE_HANDLE_FD) {
        return nullptr;
    }
    return &files.open[slot];
}

// pread until count bytes, the end of the file or an error: the bytes read,
// or -1. A served file answers from the host's memory.
int32_t readAt(const DosFiles& files, int fd, uint8_t* into, int32_t count, int64_t offset) {
    if (fd == SERVED_FD) {
        return files.served->read(offset, into, count);
    }
    int32_t total = 0;
    while (total < count) {
        const ssize_t got = pread(fd, into + total, static_cast<size_t>(count - total),
                                  static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;  // end of file: a short read
        }
        total += static_cast<int32_t>(got);
    }
    return total;
}

// count bytes at the file position straight into `into`, and in the same
// host call the bytes after them into the file's buffer, so that the small
// reads that follow a large one (a page's text and hotspots after its
// picture) cost no host read of their own. The bytes read into `into`, or -1.
int32_t readPastBuffer(const DosFiles& files, OpenFile& file, uint8_t* into, int32_t count) {
    file.bufferLength = 0;
    if (file.fd == SERVED_FD) {
        return readAt(files, file.fd, into, count, file.position);
    }
    iovec parts[2] = {{into, static_cast<size_t>(count)}, {file.buffer, FILE_BUFFER_SIZE}};
    ssize_t got = -1;
    do {
        got = preadv(file.fd, parts, 2, static_cast<off_t>(file.position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return -1;
    }
    if (got < count) {
        // Cut short: the rest of `into` as any other read, the buffer empty.
        const int32_t rest = got == 0
                                 ? 0
                                 : readAt(files, file.fd, into + got,
                                          count - static_cast<int32_t>(got), file.position + got);
        return rest < 0 ? -1 : static_cast<int32_t>(got) + rest;
    }
    file.bufferStart = file.position + count;
    file.bufferLength = static_cast<int32_t>(got - count);
    return count;
}

// Reads count bytes at the file position through the file's buffer.
int32_t readBuffered(const DosFiles& files, OpenFile& file, uint8_t* into, int32_t count) {
    int32_t total = 0;
    while (total < count) {
        const int64_t inBuffer = file.position - file.bufferStart;
        if (inBuffer >= 0 && inBuffer < file.bufferLength) {
            const int32_t take =
                std::min(count - total, file.bufferLength - static_cast<int32_t>(inBuffer));
            std::memcpy(into + total, file.buffer + inBuffer, static_cast<size_t>(take));
            total += take;
            file.position += take;
            continue;
        }
        const int32_t rest = count - total;
        if (rest >= FILE_BUFFER_SIZE) {
            const int32_t got = readPastBuffer(files, file, into + total, rest);
            if (got < 0) {
                return -1;
            }
            total += got;
            file.position += got;
            break;
        }
        const int32_t got = readAt(files, file.fd, file.buffer, FILE_BUFFER_SIZE, file.position);
        if (got < 0) {
            file.bufferLength = 0;
            return -1;
        }
        file.bufferStart = file.position;
        file.bufferLength = got;
        if (got == 0) {
            break;  // end of file
        }
    }
    return total;
}

pc::dos::Handle openInDirectory(DosFiles& files, const char* name) {
    if (files.directoryFd < 0 || name == nullptr || name[0] == '\0') {
        return pc::dos::NO_HANDLE;
    }
    int slot = 0;
    while (slot < FILE_HANDLES && files.open[slot].fd != FREE_HANDLE_FD) {
        ++slot;
    }
    if (slot == FILE_HANDLES) {
        return pc::dos::NO_HANDLE;  // too many open files
    }
    OpenFile& file = files.open[slot];
    file.position = 0;
    file.bufferStart = 0;
    file.bufferLength = 0;
    if (files.served != nullptr && files.served->name == name) {
        file.fd = SERVED_FD;
        return static_cast<pc::dos::Handle>(FIRST_FILE_HANDLE + slot);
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
    file.fd = fd;
    return static_cast<pc::dos::Handle>(FIRST_FILE_HANDLE + slot);
}

}  // namespace

void openDosDirectory(DosFiles& files, const std::string& directory, const ServedFile* served) {
    for (OpenFile& file : files.open) {
        file.fd = FREE_HANDLE_FD;
    }
    files.served = served;
    files.directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void closeDosFiles(DosFiles& files) {
    for (OpenFile& file : files.open) {
        if (file.fd >= 0) {
            close(file.fd);
        }
        file.fd = FREE_HANDLE_FD;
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
    platform::enterDosService(m->processor, 0x3D);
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
    platform::enterDosService(m->processor, 0x57);
    const platform::OpenFile* file = platform::openFileOf(m->files, handle);
    struct stat status {};
    if (file != nullptr && file->fd == platform::SERVED_FD) {
        status.st_mtime = m->files.served->time;
    }
    bool ok = file != nullptr && seconds != nullptr &&
              (file->fd == platform::SERVED_FD || fstat(file->fd, &status) == 0) &&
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
    platform::enterDosService(m->processor, 0x42);
    platform::OpenFile* file = platform::openFileOf(m->files, handle);
    const bool ok = file != nullptr && offset >= 0;
    if (ok) {
        file->position = offset;
        m->files.lastSeek.store(offset, std::memory_order_relaxed);
    }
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
    platform::enterDosService(m->processor, 0x3F);
    platform::OpenFile* file = platform::openFileOf(m->files, handle);
    int32_t total = -1;
    if (file != nullptr && count >= 0 && (buffer != nullptr || count == 0)) {
        total = platform::readBuffered(m->files, *file, static_cast<uint8_t*>(buffer), count);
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
    platform::enterDosService(m->processor, 0x3E);
    if (platform::OpenFile* file = platform::openFileOf(m->files, handle)) {
        if (file->fd >= 0) {
            close(file->fd);
        }
        file->fd = platform::FREE_HANDLE_FD;
    }
    m->trace.dos(0x3E, [&](platform::TraceRecord& r) { r.handle = static_cast<uint16_t>(handle); });
}

}  // namespace pc::dos
