#include "host/data_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "content/layout.h"
#include "host/end_supervisor.h"

namespace host {

namespace {

// How long "data" must stay untouched before a change counts.
constexpr int SETTLE_MS = 250;

// A new modification time alone (what folio-pack stamp sets, the access
// time left alone) is reported as IN_MODIFY, not IN_ATTRIB.
constexpr uint32_t DATA_EVENTS =
    IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

// True when the buffer of events names "data".
bool namesData(const char* buffer, ssize_t length) {
    for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strcmp(event->name, DATA_FILE_NAME) == 0) {
            return true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
}

}  // namespace

DataWatch::DataWatch(const std::string& book, std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    inotifyFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotifyFd_ < 0 || wakeFd_ < 0 ||
        inotify_add_watch(inotifyFd_, book.c_str(), DATA_EVENTS) < 0) {
        if (inotifyFd_ >= 0) {
            close(inotifyFd_);
        }
        if (wakeFd_ >= 0) {
            close(wakeFd_);
        }
        throw std::runtime_error("cannot watch " + book + ": " + std::strerror(errno));
    }
    thread_ = startHostThread("data-watch", [this] { run(); });
}

DataWatch::~DataWatch() {
    stopping_ = true;
    uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
    thread_.join();
    close(inotifyFd_);
    close(wakeFd_);
}

void DataWatch::run() {
    alignas(inotify_event) char buffer[4096];
    bool pending = false;
    while (!stopping_) {
        pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = poll(fds, 2, pending ? SETTLE_MS : -1);
        if (ready < 0) {
            continue;
        }
        if (ready == 0) {
            pending = false;
            onChange_();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t length;
            while ((length = read(inotifyFd_, buffer, sizeof buffer)) > 0) {
                pending = pending || namesData(buffer, length);
            }
        }
    }
}

}  // namespace host
