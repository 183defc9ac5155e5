/*
 * Runs a file watch on a thread of its own and calls onChange for each change it reports. An
 * eventfd is the way to stop it: the destructor writes to it, which ends the wait in the loop.
 */
#include "host/data_watch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "content/layout.h"
#include "host/end_supervisor.h"

namespace host {

DataWatch::DataWatch(const std::string& book, std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    if (!watch_.follow({(std::filesystem::path(book) / DATA_FILE_NAME).string()}).empty()) {
        throw std::runtime_error("cannot watch " + book + ": " + std::strerror(errno));
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        throw std::runtime_error("cannot watch " + book + ": " + std::strerror(errno));
    }
    // Started last, since run() uses watch_ and wakeFd_ at once.
    thread_ = startHostThread("data-watch", [this] { run(); });
}

DataWatch::~DataWatch() {
    uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
    // Joined before the close, so that the thread never waits on a closed or reused descriptor.
    thread_.join();
    close(wakeFd_);
}

void DataWatch::run() {
    try {
        while (watch_.waitForChange(wakeFd_)) {
            onChange_();
        }
    } catch (const std::runtime_error&) {
        // A poll that fails leaves the viewer as it is, unwatched.
    }
}

}  // namespace host
