// Waiting for files to change (inotify): what build --watch runs on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pack {

// Calls rebuild, then again each time one of the files it returned last is
// written, replaced (an editor's save by rename), created or removed; a
// burst of changes makes one call. The folders that hold the files are
// watched, so a file that is missing now is seen when it comes. Returns when
// stopFd (when not -1) becomes readable; otherwise runs until the process
// ends. Throws std::runtime_error when the system refuses to watch.
void watchFiles(const std::function<std::vector<std::string>()>& rebuild, int stopFd = -1);

}  // namespace pack
