// The devices of the machine, and the one machine that pc:: talks to.
#pragma once

#include <atomic>

#include "platform/dac.h"
#include "platform/display_memory.h"
#include "platform/dos_files.h"
#include "platform/dos_services.h"
#include "platform/heap.h"
#include "platform/input_status.h"
#include "platform/interrupt_controller.h"
#include "platform/interval_timer.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/processor.h"
#include "platform/screen_account.h"
#include "platform/tick_back_end.h"
#include "platform/tick_deferral.h"
#include "platform/tick_signal.h"
#include "platform/trace.h"
#include "platform/video_bios.h"

namespace platform {

struct Machine::State {
    State(const Settings& machineSettings, const TickBackEnd& tickBackEnd)
        : settings(machineSettings),
          ticks(tickBackEnd),
          trace(machineSettings.traceFd, machineSettings.keepTrace, machineSettings.traceFailed) {}

    const Settings settings;
    const TickBackEnd& ticks;
    Trace trace;
    VideoAdapter video;
    Dac dac;
    RetraceClock retrace;
    MouseDriver mouse;
    IntervalTimer timer;
    InterruptController pic;
    TickSignal tick;
    KeyboardBuffer keyboard;
    InterruptVectors vectors;
    DosFiles files;
    StandardOutput output;
    Heap heap;
    Processor processor;
    TickDeferral deferral;
    ScreenAccount screen;
};

// The machine in existence: set by the Machine's constructor, cleared by its
// destructor; read by every pc:: function and by the tick signal handler.
extern std::atomic<Machine::State*> currentMachine;

inline Machine::State* machine() {
    return currentMachine.load(std::memory_order_acquire);
}

}  // namespace platform
