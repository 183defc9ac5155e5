#include "tools/pack/build/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

namespace pack {
namespace {

namespace fs = std::filesystem;

// How long a burst of changes may pause and still count as one: an editor's
// save is several events, a script's copy of three pictures a few more.
constexpr int QUIET_MS = 150;

constexpr uint32_t CHANGES = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

std::string normal(const std::string& path) {
    return fs::absolute(path).lexically_normal().string();
}

class Watch {
  public:
    Watch() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ < 0)
            throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
    }
    ~Watch() { ::close(fd_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    int fd() const { return fd_; }

    // Watches the folders of files, and only those, from now on.
    void follow(const std::vector<std::string>& files) {
        wanted_.clear();
        std::set<std::string> folders;
        for (const std::string& f : files) {
            std::string path = normal(f);
            wanted_.insert(path);
            folders.insert(fs::path(path).parent_path().string());
        }
        for (auto it = folders_.begin(); it != folders_.end();) {
            if (folders.count(it->second) == 0) {
                inotify_rm_watch(fd_, it->first);
                it = folders_.erase(it);
            } else {
                folders.erase(it->second);
                ++it;
            }
        }
        for (const std::string& folder : folders) {
            int wd = inotify_add_watch(fd_, folder.c_str(), CHANGES | IN_ONLYDIR);
            // A folder that does not exist yet cannot be watched; the
            // build's error says so, and the next change elsewhere retries.
            if (wd >= 0)
                folders_[wd] = folder;
        }
    }

    // True when the waiting events name a wanted file.
    bool drain() {
        bool relevant = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return relevant;
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                auto folder = folders_.find(event->wd);
                if (event->mask & IN_Q_OVERFLOW) {
                    relevant = true;
                } else if (folder != folders_.end() && event->len > 0) {
                    std::string path = (fs::path(folder->second) / event->name).string();
                    relevant = relevant || wanted_.count(path) > 0;
                }
            }
        }
    }

  private:
    int fd_;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::set<std::string> wanted_;        // normal paths
};

// Waits for fd or stopFd to be readable, at most timeoutMs (-1: no limit).
// Returns 1 for fd, 0 for the timeout, -1 for stop.
int waitFor(int fd, int stopFd, int timeoutMs) {
    pollfd polled[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(polled, stopFd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
        if (stopFd >= 0 && polled[1].revents != 0)
            return -1;
        return ready == 0 ? 0 : 1;
    }
}

// The kernel stamps files from its coarse clock: the same clock here, so
// that a write after this moment never carries an earlier time.
timespec coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool changedSince(const std::vector<std::string>& files, const timespec& since) {
    for (const std::string& f : files) {
        struct stat status {};
        if (::stat(f.c_str(), &status) != 0)
            continue;
        const timespec& m = status.st_mtim;
        if (m.tv_sec > since.tv_sec || (m.tv_sec == since.tv_sec && m.tv_nsec >= since.tv_nsec))
            return true;
    }
    return false;
}

}  // namespace

void watchFiles(const std::function<std::vector<std::string>()>& rebuild, int stopFd) {
    Watch watch;
    // A folder is watched only once the build has named its files: a change
    // made before then is caught by its time, and builds again.
    auto buildAndFollow = [&] {
        for (;;) {
            timespec started = coarseNow();
            std::vector<std::string> files = rebuild();
            watch.follow(files);
            if (!changedSince(files, started))
                return;
        }
    };
    buildAndFollow();
    for (;;) {
        if (waitFor(watch.fd(), stopFd, -1) < 0)
            return;
        if (!watch.drain())
            continue;
        // The rest of the burst.
        for (;;) {
            int ready = waitFor(watch.fd(), stopFd, QUIET_MS);
            if (ready < 0)
                return;
            if (ready == 0)
                break;
            watch.drain();
        }
        // The files stay watched while they are built, so that a change made
        // meanwhile is not lost but makes another build.
        buildAndFollow();
    }
}

}  // namespace pack
