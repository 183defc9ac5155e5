// The DOS file services: files of the DOS current directory, opened read-only
// and never changed (contents and time stamp).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace platform {

struct ServedFile;

// DOS gives handles 0 to 4 to the standard devices; files get the next ones.
constexpr int FIRST_FILE_HANDLE = 5;
constexpr int FILE_HANDLES = 15;

// Like DOS's own sector buffers, each open file keeps the bytes that follow
// its last small read, so that a run of small reads in file order costs one
// host read rather than one each. Reads of a whole buffer or more go
// straight to the destination.
constexpr int FILE_BUFFER_SIZE = 4096;

// A served file is open with SERVED_FD in place of a host descriptor.
constexpr int SERVED_FD = -2;
constexpr int FREE_HANDLE_FD = -1;

struct OpenFile {
    int fd = FREE_HANDLE_FD;   // the host descriptor, or SERVED_FD
    int64_t position = 0;      // the DOS file position
    int64_t bufferStart = 0;   // the file offset of buffer[0]
    int32_t bufferLength = 0;  // how many bytes of buffer hold the file's
    uint8_t buffer[FILE_BUFFER_SIZE];
};

struct DosFiles {
    int directoryFd = -1;                // the current directory, opened by the constructor
    const ServedFile* served = nullptr;  // the machine's settings' one, if any
    // By handle - FIRST_FILE_HANDLE: the program's DOS calls only (main flow).
    OpenFile open[FILE_HANDLES];
    // The offset of the latest successful seek: written by the program's
    // calls, read by the host. -1 before the first.
    std::atomic<int64_t> lastSeek{-1};
};

void openDosDirectory(DosFiles& files, const std::string& directory, const ServedFile* served);
void closeDosFiles(DosFiles& files);

}  // namespace platform
