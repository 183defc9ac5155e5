/*
 * Picks two neighbouring real-time signals and blocks or unblocks both in one call on the calling
 * thread's mask, which threads created from it afterwards inherit.
 */
#include "platform/machine_signals.h"

#include <pthread.h>

#include "platform/machine.h"

namespace platform {

int tickSignal() {
    return SIGRTMIN + 2;
}
int wakeSignal() {
    return SIGRTMIN + 3;
}

void setMachineSignalsBlocked(bool blocked, sigset_t* previous) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, tickSignal());
    sigaddset(&signals, wakeSignal());
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, previous);
}

void blockMachineSignals() {
    setMachineSignalsBlocked(true);
}

}  // namespace platform
