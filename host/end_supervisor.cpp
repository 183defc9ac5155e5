#include "host/end_supervisor.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine_signals.h"

namespace host {

namespace {

// Sent to the supervisor's thread alone, which keeps it blocked: a wake-up
// that comes before the wait stays pending until it, so none is lost. A
// standard signal, not a real-time one: those are queued, and a limit on
// pending signals (ulimit -i) would refuse the wake-up that ends the run.
// Two wake-ups pending are one, which is all a wake-up needs. SIGURG's
// default is to be ignored, so none from outside ends anything.
int supervisorWakeSignal() {
    return SIGURG;
}

// Every signal that would end the process asks the viewer to end as a key
// would. Not among them: the program's own faults (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGTRAP, SIGSYS), which no shutdown could follow;
// SIGKILL, which no process can take; SIGPIPE and SIGXFSZ, ignored, so that a
// closed pipe or a file-size limit is the write error it is; and the
// machine's and the supervisor's own signals.
constexpr int ENDING_SIGNALS[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

bool isOwnSignal(int number) {
    return number == platform::tickSignal() || number == platform::wakeSignal() ||
           number == supervisorWakeSignal();
}

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : ENDING_SIGNALS) {
        sigaddset(&set, number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        if (!isOwnSignal(number)) {
            sigaddset(&set, number);
        }
    }
    return set;
}

// "SIGTERM", "SIGRTMIN+5": the names of the signals, made once, for the
// messages that live as long as the process.
const char* signalName(int number) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made(static_cast<size_t>(SIGRTMAX) + 1);
        for (int n = 1; n <= SIGRTMAX; ++n) {
            const char* abbreviation = sigabbrev_np(n);
            made[static_cast<size_t>(n)] = abbreviation != nullptr
                                               ? std::string("SIG") + abbreviation
                                               : "SIGRTMIN+" + std::to_string(n - SIGRTMIN);
        }
        return made;
    }();
    return number > 0 && number <= SIGRTMAX ? names[static_cast<size_t>(number)].c_str()
                                            : "a signal";
}

}  // namespace

void blockTerminationSignals() {
    sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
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
    // Under the lock, which run() takes first: a signal already pending is
    // taken at once, and its wake-up needs thread_.
    std::lock_guard lock(mutex_);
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
    { std::lock_guard started(mutex_); }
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
        if (taken > 0 && taken != supervisorWakeSignal()) {
            int none = 0;
            endSignal_.compare_exchange_strong(none, taken);
            requestEnd(signalName(taken));
        }
        if (const char* reason = reasonSoon_.exchange(nullptr)) {
            requestEnd(reason);
        }
    }
}

}  // namespace host
