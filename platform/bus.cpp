// Where the program's INT calls and port accesses reach the devices: every
// service and port of the machine is listed here, in one place.
#include "platform/state.h"

namespace pc {

void interrupt(uint8_t number, Registers& regs) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return;
    }
    platform::enterService(m->processor);
    const Registers entry = regs;
    platform::ServiceLine line;
    switch (number) {
        case platform::VIDEO_BIOS_INTERRUPT:  // video BIOS and VESA
            line = platform::videoBios(m->video, regs);
            break;
        case platform::MOUSE_INTERRUPT:  // mouse driver
            line = platform::mouseDriver(m->mouse, regs);
            break;
        default:  // nothing answers
            break;
    }
    m->trace.interruptCall(number, entry, line.inMask, regs, line.outMask);
}

void outPort(uint16_t port, uint8_t value) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return;
    }
    platform::enterService(m->processor);
    // Checked here so that an untraced write, 768 of them per palette, makes
    // no call to the trace at all.
    if (m->trace.enabled()) {
        m->trace.portOut(port, value);
    }
    switch (port) {
        case platform::PIC_COMMAND_PORT:
            platform::picCommandPort(m->pic, value);
            break;
        case platform::TIMER_CHANNEL0_PORT:
            if (platform::timerChannel0Port(m->timer, value)) {
                m->ticks.timerReprogrammed(*m, m->timer.divisor.load(std::memory_order_relaxed));
            }
            break;
        case platform::TIMER_CONTROL_PORT:
            platform::timerControlPort(m->timer, value);
            break;
        case platform::DAC_WRITE_INDEX_PORT:
            platform::dacWriteIndexPort(m->dac, value);
            break;
        case platform::DAC_DATA_PORT:
            platform::dacDataPort(m->dac, value);
            platform::announceDisplayChange(m->video);
            break;
        default:  // no device: the write goes nowhere
            break;
    }
}

uint8_t inPort(uint16_t port) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return 0xFF;
    }
    platform::enterService(m->processor);
    uint8_t value = 0xFF;  // an open bus reads all ones
    switch (port) {
        case platform::INPUT_STATUS_PORT:
            value = platform::inputStatusPort(*m);
            break;
        default:
            break;
    }
    m->trace.portIn(port, value);
    return value;
}

uint8_t* displayWindow() {
    auto* m = platform::machine();
    return m != nullptr ? platform::windowAddress(m->video) : nullptr;
}

}  // namespace pc
