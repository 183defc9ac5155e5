// The floor of an idle viewer's host CPU: a process that does nothing but
// wake 32 times a second, a POSIX timer's signal taken by one thread, as the
// machine's tick wakes its processor. Runs until SIGTERM or SIGINT.
#include <signal.h>
#include <time.h>

#include <cstdio>

int main() {
    constexpr long TICK_NS = 31'250'000;  // 32 ticks per second
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGRTMIN);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGRTMIN;
    timer_t timer{};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        std::perror("folio_tick_floor: timer_create");
        return 1;
    }
    const itimerspec period{{0, TICK_NS}, {0, TICK_NS}};
    timer_settime(timer, 0, &period, nullptr);
    for (;;) {
        const int taken = sigwaitinfo(&signals, nullptr);
        if (taken == SIGTERM || taken == SIGINT) {
            break;
        }
    }
    timer_delete(timer);
    return 0;
}
