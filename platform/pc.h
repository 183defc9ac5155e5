// The PC as the viewer sees it: software interrupts with registers, port I/O,
// the display window and the DOS services of the extender. This is the only
// header of platform/ that the viewer includes; a back end for a real DOS
// extender would implement exactly this.
//
// Every function here may be called from the tick interrupt unless its comment
// says otherwise, and is then async-signal-safe.
#pragma once

#include <cstdint>

namespace pc {

// The general registers of an INT call, 16 bits each.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

constexpr uint8_t highByte(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}
constexpr uint8_t lowByte(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}
constexpr uint16_t makeWord(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>((high << 8) | low);
}

// INT n with the given registers; the registers hold the service's results
// afterwards. Serves 10h (video BIOS and VESA) and 33h (mouse driver); a
// service that is absent leaves the registers as they were.
void interrupt(uint8_t number, Registers& regs);

// OUT port, value / IN port.
void outPort(uint16_t port, uint8_t value);
uint8_t inPort(uint16_t port);
// The OUTs of an unrolled loop, in order, in one call: the effect and the
// trace of that many outPort calls, with one entry into the machine.
struct PortWrite {
    uint16_t port;
    uint8_t value;
};
void outPorts(const PortWrite* writes, uint32_t count);

// The 64 KB display window (linear 0xA0000 on the PC). What it shows is
// chosen with INT 10h AX=4F05h. As an adapter's window may be placed anew by
// a move, the address holds until the next window move or mode set: fetch it
// after each. Only its 64 KB may be written.
constexpr uint32_t DISPLAY_WINDOW_SIZE = 0x10000;
uint8_t* displayWindow();

// A protected-mode interrupt handler: a code selector and the handler's entry.
using InterruptHandler = void (*)();
struct InterruptVector {
    uint16_t selector = 0;
    InterruptHandler offset = nullptr;
};

// DOS services. None of them may be called from the tick interrupt: each
// refuses, by ending the process with a message on standard error.
namespace dos {

using Handle = int16_t;
constexpr Handle NO_HANDLE = -1;

// 3Dh, access mode 0: open a file of the current directory for reading.
// NO_HANDLE when it cannot be opened (missing, not a regular file, no right).
Handle openFile(const char* name);
// 57h, AL=0: the last-write time as seconds since 1970; false when unreadable.
bool fileTime(Handle handle, int32_t* seconds);
// 42h, AL=0: move to an absolute offset; false (position unchanged) on failure.
bool seek(Handle handle, int32_t offset);
// 3Fh: read up to count bytes; the number read (0 at the end of the file),
// or -1 on failure.
int32_t read(Handle handle, void* buffer, int32_t count);
// 3Eh.
void closeFile(Handle handle);

// 35h / 25h: get and set an interrupt vector.
InterruptVector getVector(uint8_t number);
void setVector(uint8_t number, InterruptVector vector);

// 0Bh: true when a character waits in the keyboard buffer; it stays there.
// When none waits, it first waits for the next timer tick or key.
bool inputStatus();

// 40h on handle 1: write a NUL-terminated string to standard output.
void writeText(const char* text);

// 48h / 49h: take a block from the heap (nullptr when memory is short) and
// give it back.
void* allocate(uint32_t bytes);
void release(void* block);

// 4Ch: end the program with the given status; standard output is written out
// first. Does not return.
[[noreturn]] void exitProgram(uint8_t status);

}  // namespace dos
}  // namespace pc
