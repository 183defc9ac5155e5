// The DOS file services: files of the DOS current directory, opened read-only
// and never changed (contents and time stamp).
#pragma once

#include <string>

#include "platform/pc.h"

namespace platform {

// DOS gives handles 0 to 4 to the standard devices; files get the next ones.
constexpr int FIRST_FILE_HANDLE = 5;
constexpr int FILE_HANDLES = 15;

struct DosFiles {
    int directoryFd = -1;  // the current directory, opened by the constructor
    // Host descriptors by handle - FIRST_FILE_HANDLE, -1 when free: the
    // program's DOS calls only (main flow).
    int fds[FILE_HANDLES];
};

void openDosDirectory(DosFiles& files, const std::string& directory);
void closeDosFiles(DosFiles& files);

}  // namespace platform
