// Waiting for files to change (inotify): what folio --watch and folio-pack
// build --watch both wait on. The folders that hold the files are watched, so
// a file that is missing now is seen when it comes, and one replaced by a
// rename (an editor's save, a build's atomic write) is seen as changed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace watch {

// How long a burst of changes may pause and still count as one: an editor's
// save is several events, a build's write, rename and stamp three, a
// script's copy of three pictures a few more.
constexpr int QUIET_MS = 200;

class FileWatch {
  public:
    // Throws std::runtime_error when the system refuses to watch.
    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches files, and only those, from now on. Returns the folders that
    // could not be watched (a folder that does not exist yet).
    std::vector<std::string> follow(const std::vector<std::string>& files);

    // Waits until one of the files has been written, replaced, created,
    // removed or given a new time, and the burst of changes has been quiet
    // for QUIET_MS. Returns false, at once, when stopFd (when not -1) becomes
    // readable. Throws std::runtime_error when waiting fails.
    bool waitForChange(int stopFd = -1);

  private:
    // True when the waiting events name a followed file.
    bool drain();
    // 1 for an event, 0 for the timeout, -1 for stop.
    int waitFor(int stopFd, int timeoutMs) const;

    int fd_;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::set<std::string> wanted_;        // absolute, normal paths
};

}  // namespace watch
