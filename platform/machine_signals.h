// The two signals of the signal tick back end, and their mask: the tick goes
// to the processor thread only, so every other thread of the machine blocks
// both.
#pragma once

#include <signal.h>

namespace platform {

int tickSignal();
int wakeSignal();

// Blocks or unblocks the tick and wake signals on the calling thread.
void setMachineSignalsBlocked(bool blocked, sigset_t* previous = nullptr);

}  // namespace platform
