/*
 * Turns inotify events on folders into one answer per burst of changes to the followed files.
 * follow sets the wanted paths and matches the folder watches to them; waitForChange then
 * alternates waitFor, which polls, with drain, which empties the queue and compares names. Folders
 * report events for all their files, so the wanted set decides which ones start a burst.
 */
#include "tools/watch/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace watch {

namespace {

namespace fs = std::filesystem;

// Every way a file changes: written (in place, or by rename over it), given a
// new time (folio-pack stamp), created, removed.
constexpr uint32_t CHANGES =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

// Works on the text alone, so the file need not exist. drain's folder / name must equal this
// string exactly to match.
std::string normal(const std::string& path) {
    return fs::absolute(path).lexically_normal().string();
}

std::runtime_error failure() {
    return std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
}

}  // namespace

FileWatch::FileWatch() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0) {
        throw failure();
    }
}

FileWatch::~FileWatch() {
    ::close(fd_);
}

std::vector<std::string> FileWatch::follow(const std::vector<std::string>& files) {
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
            // Already watched, so it leaves the set; what remains after the loop are the folders
            // that need a new watch.
            folders.erase(it->second);
            ++it;
        }
    }
    std::vector<std::string> missing;
    for (const std::string& folder : folders) {
        int wd = inotify_add_watch(fd_, folder.c_str(), CHANGES | IN_ONLYDIR);
        if (wd >= 0) {
            folders_[wd] = folder;
        } else {
            missing.push_back(folder);
        }
    }
    return missing;
}

bool FileWatch::drain() {
    bool relevant = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking: with the queue empty, read gives -1 instead of waiting,
        // and the loop ends.
        if (got <= 0) {
            return relevant;
        }
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            // Events vary in size: len counts the name's bytes with padding, and is 0 without a
            // name.
            at += sizeof(inotify_event) + event->len;
            auto folder = folders_.find(event->wd);
            // The queue overflowed and events were lost, perhaps one for a followed file, so it
            // counts as a change.
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true;
            } else if (folder != folders_.end() && event->len > 0) {
                std::string path = (fs::path(folder->second) / event->name).string();
                relevant = relevant || wanted_.count(path) > 0;
            }
        }
    }
}

int FileWatch::waitFor(int stopFd, int timeoutMs) const {
    pollfd polled[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(polled, stopFd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            throw failure();
        }
        // Looked at before the events, so stop wins when both are ready.
        if (stopFd >= 0 && polled[1].revents != 0) {
            return -1;
        }
        return ready == 0 ? 0 : 1;
    }
}

bool FileWatch::waitForChange(int stopFd) {
    do {
        if (waitFor(stopFd, -1) < 0) {
            return false;
        }
    } while (!drain());
    // The rest of the burst.
    for (;;) {
        // Each event starts the quiet time again, whatever file it names: events at 0, 150 and 300
        // ms end the wait at about 500.
        int ready = waitFor(stopFd, QUIET_MS);
        if (ready < 0) {
            return false;
        }
        if (ready == 0) {
            return true;
        }
        drain();
    }
}

}  // namespace watch
