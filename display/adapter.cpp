/*
 * Drives the video hardware in two ways: BIOS interrupt 10h for modes and the display window,
 * direct port access for the retrace and the colours. Nothing is kept here between calls.
 */
#include "display/adapter.h"

#include "platform/pc.h"

namespace {
constexpr uint8_t VIDEO_BIOS = 0x10;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE_BIT = 0x08;
}  // namespace

void setVideoMode(uint8_t mode) {
    pc::Registers regs;
    regs.ax = pc::makeWord(0x00, mode);
    pc::interrupt(VIDEO_BIOS, regs);
}

uint8_t setVesaMode(uint16_t mode) {
    pc::Registers regs;
    regs.ax = 0x4F02;
    regs.bx = mode;
    pc::interrupt(VIDEO_BIOS, regs);
    return pc::highByte(regs.ax);
}

void selectWindow(uint8_t position) {
    pc::Registers regs;
    regs.ax = 0x4F05;
    regs.bx = 0x0000;  // BH 0: set; BL 0: window A
    regs.dx = position;
    pc::interrupt(VIDEO_BIOS, regs);
}

void waitForRetrace() {
    // Ends at once when a retrace is already under way, so two calls close together can both pass
    // within the same one.
    while ((pc::inPort(INPUT_STATUS_PORT) & VERTICAL_RETRACE_BIT) == 0) {
    }
}

void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::outPort(DAC_WRITE_INDEX_PORT, index);
    pc::outPort(DAC_DATA_PORT, red);
    pc::outPort(DAC_DATA_PORT, green);
    pc::outPort(DAC_DATA_PORT, blue);
}

void setDacEntries(uint8_t first, const uint8_t* redGreenBlue, int32_t count) {
    // Each entry as setDacEntry sends it, the index anew, in one call.
    pc::PortWrite writes[256 * 4];
    // Counts port writes, four per entry, so the limit of 256 entries fills the array exactly: 256
    // * 4 = 1024.
    uint32_t n = 0;
    for (int32_t i = 0; i < count && i < 256; ++i) {
        // The cast wraps past 255: with first 250, i = 6 writes entry 0.
        writes[n++] = {DAC_WRITE_INDEX_PORT, static_cast<uint8_t>(first + i)};
        for (int c = 0; c < 3; ++c) {
            writes[n++] = {DAC_DATA_PORT, redGreenBlue[3 * i + c]};
        }
    }
    pc::outPorts(writes, n);
}
