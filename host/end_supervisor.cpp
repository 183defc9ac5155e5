#include "host/end_supervisor.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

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

// The name of a termination signal; nullptr for any other.
const char* terminationSignalName(int number) {
    for (const auto& signal : TERMINATION_SIGNALS) {
        if (signal.number == number) {
            return signal.name;
        }
    }
    return nullptr;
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
    std::signal(SIGPIPE, SIG_IGN);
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
        if (const char* name = terminationSignalName(taken)) {
            int none = 0;
            endSignal_.compare_exchange_strong(none, taken);
            requestEnd(name);
        }
        if (const char* reason = reasonSoon_.exchange(nullptr)) {
            requestEnd(reason);
        }
    }
}

}  // namespace host
