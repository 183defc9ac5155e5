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

namespace {

bool isDacPort(uint16_t port) {
    return port == platform::DAC_WRITE_INDEX_PORT || port == platform::DAC_DATA_PORT;
}

// The devices behind the ports, for count bytes written to one port in a row.
void writePort(platform::Machine::State& m, uint16_t port, const uint8_t* bytes, uint32_t count) {
    const auto each = [&](auto write) {
        for (uint32_t i = 0; i < count; ++i) {
            write(bytes[i]);
        }
    };
    switch (port) {
        case platform::PIC_COMMAND_PORT:
            each([&](uint8_t value) { platform::picCommandPort(m.pic, value); });
            break;
        case platform::TIMER_CHANNEL0_PORT:
            each([&](uint8_t value) {
                if (platform::timerChannel0Port(m.timer, value)) {
                    m.ticks.timerReprogrammed(m, m.timer.divisor.load(std::memory_order_relaxed));
                }
            });
            break;
        case platform::TIMER_CONTROL_PORT:
            each([&](uint8_t value) { platform::timerControlPort(m.timer, value); });
            break;
        default:  // no device: the write goes nowhere
            break;
    }
}

}  // namespace

void outPort(uint16_t port, uint8_t value) {
    const PortWrite write{port, value};
    outPorts(&write, 1);
}

void outPorts(const PortWrite* writes, uint32_t count) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return;
    }
    platform::enterService(m->processor);
    // Tested once for the run: an untraced palette load makes no call to the
    // trace at all.
    if (m->trace.enabled()) {
        for (uint32_t i = 0; i < count; ++i) {
            m->trace.portOut(writes[i].port, writes[i].value);
        }
    }
    // Writes to one device in a row reach it together: the DAC's index and
    // data writes of a palette as one run, whose colours are announced to
    // the display once, when all are in place.
    uint8_t bytes[64];
    for (uint32_t i = 0; i < count;) {
        const uint16_t port = writes[i].port;
        if (isDacPort(port)) {
            uint32_t end = i + 1;
            while (end < count && isDacPort(writes[end].port)) {
                ++end;
            }
            if (platform::dacWrites(m->dac, writes + i, end - i)) {
                platform::announceDisplayChange(m->video);
            }
            i = end;
            continue;
        }
        uint32_t n = 0;
        for (; i < count && writes[i].port == port && n < sizeof bytes; ++i) {
            bytes[n++] = writes[i].value;
        }
        writePort(*m, port, bytes, n);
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
