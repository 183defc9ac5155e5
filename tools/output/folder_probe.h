// Whether a folder takes new files, found by trying rather than guessed from
// its permissions (a read-only file system refuses even root).
#pragma once

#include <string>

namespace output {

// 0 when a new file can be made in folder, else the system's error number.
// Nothing is left behind: the file tried has no name.
int newFileError(const std::string& folder);

}  // namespace output
