#include "host/end_supervisor.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Sent to the supervisor's thread alone, which keeps it blocked: a wake-up
// that comes before the wait stays pending until it, so none is lost. The
// machine's tick and wake signals are SIGRTMIN + 2 and + 3.
int supervisorWakeSignal() {
    return SIGRTMIN + 4;
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::thread startHostThread(const char* name, std::function<void()> body) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread(std::move(body));
    pthread_setname_np(thread.native_handle(), name);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

EndSupervisor::EndSupervisor(std::function<bool()> enterEndKey)
    : enterEndKey_(std::move(enterEndKey)) {
    thread_ = startHostThread("end-supervisor", [this] { run(); });
}

EndSupervisor::~EndSupervisor() {
    stopping_ = true;
    wake();
    thread_.join();
}

void EndSupervisor::wake() {
    pthread_kill(thread_.native_handle(), supervisorWakeSignal());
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

void EndSupervisor::viewerEnded() {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    wake();
}

void EndSupervisor::run() {
    sigset_t waited = terminationSignals();
    sigaddset(&waited, supervisorWakeSignal());
    while (!stopping_) {
        timespec timeout{};
        bool timed = false;
        {
            std::lock_guard lock(mutex_);
            if (deadline_) {
                auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    *deadline_ - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    std::fprintf(stderr,
                                 "folio: the viewer did not end within 3 s of %s; ending it\n",
                                 reason_);
                    std::_Exit(1);
                }
                timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
                timed = true;
            }
        }
        siginfo_t info{};
        const int taken = sigtimedwait(&waited, &info, timed ? &timeout : nullptr);
        if (taken == SIGINT || taken == SIGTERM) {
            requestEnd(taken == SIGINT ? "SIGINT" : "SIGTERM");
        }
    }
}

}  // namespace host
