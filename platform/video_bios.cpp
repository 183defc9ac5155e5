/*
 * Answers INT 10h calls by changing the state in VideoAdapter. AH picks the service: a mode set
 * clears the display memory and announces a change, while a VESA window call moves the 64 KB
 * window and notes the position selected. Results go back in the caller's registers, and the
 * returned masks say which registers the trace shows.
 */
#include "platform/video_bios.h"

#include "platform/display_memory.h"
#include "platform/machine.h"
#include "platform/processor.h"

namespace platform {
namespace {

constexpr uint16_t VESA_OK = 0x004F;
constexpr uint16_t VESA_FAILED = 0x014F;
constexpr uint16_t VESA_640X480X8 = 0x101;
constexpr uint16_t VESA_MODE_NUMBER_BITS = 0x1FF;

void setMode(VideoAdapter& video, uint16_t mode) {
    clearDisplayMemory(video);
    moveWindow(video, 0);
    video.positionsSelected.store(0xFF, std::memory_order_release);
    video.mode.store(mode, std::memory_order_release);
    announceDisplayChange(video);
}

// The registers a VESA function takes, for the trace.
uint8_t vesaInputs(uint8_t function) {
    switch (function) {
        case 0x02:
            return REG_AX | REG_BX;
        case 0x05:
            return REG_AX | REG_BX | REG_DX;
        default:
            return ALL_REGISTERS;
    }
}

// AX=4Fxxh, the VESA extension.
ServiceLine vesaService(VideoAdapter& video, pc::Registers& regs) {
    switch (pc::lowByte(regs.ax)) {
        case 0x02:  // set mode BX; only 640 x 480 x 256 is offered
            // Only the low nine bits are compared, so BX=4101 counts as mode 101 and is accepted.
            if ((regs.bx & VESA_MODE_NUMBER_BITS) == VESA_640X480X8) {
                setMode(video, VESA_640X480X8);
                regs.ax = VESA_OK;
            } else {
                regs.ax = VESA_FAILED;
            }
            return {vesaInputs(0x02), REG_AX};
        case 0x05:  // BH=0: set window BL to position DX; only window A
            // BX is tested whole, which covers BH and BL together. The limit on DX also keeps the
            // shift below inside one byte: position 7 gives bit 80h, and 8 is refused.
            if (regs.bx == 0 && regs.dx < WINDOW_POSITIONS) {
                moveWindow(video, static_cast<uint8_t>(regs.dx));
                video.positionsSelected.fetch_or(static_cast<uint8_t>(1u << regs.dx),
                                                 std::memory_order_release);
                regs.ax = VESA_OK;
            } else {
                regs.ax = VESA_FAILED;
            }
            return {vesaInputs(0x05), REG_AX};
        default:  // not offered
            return {};
    }
}

}  // namespace

void announceDisplayChange(VideoAdapter& video) {
    // A tick that lands between the load and the store below bumps the other counter, so the main
    // flow's store cannot wipe out its count.
    std::atomic<uint64_t>& changes =
        inTickInterrupt() ? video.interruptChanges : video.mainFlowChanges;
    changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

uint64_t displayGeneration(const VideoAdapter& video) {
    return video.mainFlowChanges.load(std::memory_order_acquire) +
           video.interruptChanges.load(std::memory_order_acquire);
}

ServiceLine videoBios(VideoAdapter& video, pc::Registers& regs) {
    switch (pc::highByte(regs.ax)) {
        case 0x00:  // set standard mode AL, screen cleared
            setMode(video, pc::lowByte(regs.ax));
            return {REG_AX, 0};
        case 0x4F:  // VESA extension, when the adapter has one
            if (!video.vesaPresent) {
                // The registers stay untouched: AX still holds 4Fxx, so the caller does not find
                // the 004F of success.
                return {vesaInputs(pc::lowByte(regs.ax)), 0};
            }
            return vesaService(video, regs);
        default:  // not offered
            return {};
    }
}

}  // namespace platform
