#include "host/end_supervisor.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace host {

namespace {

// Each asks the viewer to end as a key would.
constexpr struct {
    int number;
    const char* name;
} TERMINATION_SIGNALS[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const auto& signal : TERMINATION_SIGNALS) {
        sigaddset(&set, signal.number);
    }
    return set;
}

const char* signalName(int number) {
    for (const auto& signal : TERMINATION_SIGNALS) {
        if (signal.number == number) {
            return signal.name;
        }
    }
    return "a signal";
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

std::thread startHostThread(std::function<void()> body) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

EndSupervisor::EndSupervisor(std::function<bool()> enterEndKey)
    : enterEndKey_(std::move(enterEndKey)) {
    sigset_t set = terminationSignals();
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signalFd_ < 0 || wakeFd_ < 0) {
        throw std::runtime_error("cannot watch for SIGINT, SIGTERM, SIGHUP and SIGQUIT");
    }
    thread_ = startHostThread([this] { run(); });
}

EndSupervisor::~EndSupervisor() {
    stopping_ = true;
    wake();
    thread_.join();
    close(signalFd_);
    close(wakeFd_);
}

void EndSupervisor::wake() {
    uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;  // a full counter still wakes the poll
}

void EndSupervisor::requestEnd(const char* reason) {
    if (!enterEndKey_()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!deadline_) {
        deadline_ = std::chrono::steady_clock::now() + END_GRACE;
        reason_ = reason;
        wake();
    }
}

void EndSupervisor::requestEndSoon(const char* reason) {
    const char* none = nullptr;
    reasonSoon_.compare_exchange_strong(none, reason);
    wake();
}

void EndSupervisor::viewerEnded() {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    wake();
}

void EndSupervisor::run() {
    while (!stopping_) {
        int timeoutMs = -1;
        {
            std::lock_guard lock(mutex_);
            if (deadline_) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *deadline_ - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    std::fprintf(stderr,
                                 "folio: the viewer did not end within 3 s of %s; ending it\n",
                                 reason_);
                    std::_Exit(1);
                }
                timeoutMs = static_cast<int>(left.count()) + 1;
            }
        }
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) < 0) {
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            ssize_t got = read(wakeFd_, &count, sizeof count);
            (void)got;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            while (read(signalFd_, &info, sizeof info) == sizeof info) {
                int number = static_cast<int>(info.ssi_signo);
                int none = 0;
                endSignal_.compare_exchange_strong(none, number);
                requestEnd(signalName(number));
            }
        }
        if (const char* reason = reasonSoon_.exchange(nullptr)) {
            requestEnd(reason);
        }
    }
}

}  // namespace host
