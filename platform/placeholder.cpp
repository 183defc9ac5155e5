// Placeholder until the virtual PC lands.
#include "platform/pc.h"

namespace pc {
void interrupt(uint8_t, Registers&) {}
void outPort(uint16_t, uint8_t) {}
uint8_t inPort(uint16_t) { return 0x08; }
uint8_t* displayWindow() { return nullptr; }
namespace dos {
Handle openFile(const char*) { return NO_HANDLE; }
bool fileTime(Handle, int32_t*) { return false; }
bool seek(Handle, int32_t) { return false; }
int32_t read(Handle, void*, int32_t) { return -1; }
void closeFile(Handle) {}
InterruptVector getVector(uint8_t) { return {}; }
void setVector(uint8_t, InterruptVector) {}
// Returns without waiting for a tick or key, so a loop polling for a character ends at its first
// call.
bool inputStatus() { return true; }
void writeText(const char*) {}
void* allocate(uint32_t) { return nullptr; }
void release(void*) {}
// The throw keeps the noreturn promise: control never comes back to the caller.
void exitProgram(uint8_t) { throw 0; }
}  // namespace dos
}  // namespace pc
