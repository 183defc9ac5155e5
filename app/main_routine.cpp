#include "app/main_routine.h"

#include "app/frame_buffers.h"
#include "app/navigation.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"
#include "pointer/tick_handler.h"
#include "render/text.h"

pc::InterruptVector savedTickVector;

namespace {

constexpr uint8_t TICK_VECTOR = 0x1C;
constexpr uint8_t START_MODE = 0x13;
constexpr uint16_t VESA_MODE = 0x101;

// The tick handler's selector: the program's own code segment.
constexpr uint16_t PROGRAM_CODE_SELECTOR = 0x0167;

[[noreturn]] void failCorrupted() {
    pc::dos::writeText("\n");
    pc::dos::writeText("Program is corrupted. \n");
    pc::dos::exitProgram(FAILURE_STATUS);
}

// The way out of every failure after initPointer: the tick rate, then the
// display mode.
void undoPointerAndDisplay() {
    restoreTickRate();
    setVideoMode(TEXT_MODE);
}

}  // namespace

int32_t checkDataFile(const char* name, int32_t expected) {
    pc::dos::Handle handle = pc::dos::openFile(name);
    if (handle == pc::dos::NO_HANDLE) {
        return 0;
    }
    int32_t lastWrite = 0;
    bool statusRead = pc::dos::fileTime(handle, &lastWrite);
    pc::dos::closeFile(handle);
    if (!statusRead) {
        return 0;
    }
    return lastWrite == expected ? 1 : 0;
}

void startDisplay() {
    setVideoMode(START_MODE);
    if (setVesaMode(VESA_MODE) != 0) {
        setVideoMode(TEXT_MODE);
        pc::dos::writeText("\n");
        pc::dos::writeText("Svga initalization failed. \n");
        pc::dos::writeText("Program uses vesa mode $101. (640x480x8b) \n");
        pc::dos::exitProgram(FAILURE_STATUS);
    }
}

void startPointer() {
    initPointer();
    if (pointerState.mousePresent == 0) {
        undoPointerAndDisplay();
        pc::dos::writeText("\n");
        pc::dos::writeText("Mouse initalization failed. \n");
        pc::dos::exitProgram(FAILURE_STATUS);
    }
    // The pointer images' block is taken before the frames: short memory ends
    // the run here just as a frame buffer not obtained does.
    if (cursorImages == nullptr) {
        undoPointerAndDisplay();
        pc::dos::exitProgram(FAILURE_STATUS);
    }
}

void startDrawing() {
    allocateFrameBuffers();
    restoreSource = compositionBuffer;
    glyphTarget = compositionBuffer;

    loadFont();
    if (font == nullptr) {
        undoPointerAndDisplay();
        pc::dos::exitProgram(FAILURE_STATUS);
    }
    buildGlyphMasks();
    loadCommonResources();
    if (pageTable.lastPage < 0) {
        // A book without pages: refused like a file of the wrong time stamp.
        undoPointerAndDisplay();
        failCorrupted();
    }
}

int folioMain() {
    if (checkDataFile(DATA_FILE_NAME, expectedDataTime) != 1) {
        failCorrupted();
    }
    startDisplay();
    startPointer();
    startDrawing();
    loadPage(0);

    savedTickVector = pc::dos::getVector(TICK_VECTOR);
    pc::dos::setVector(TICK_VECTOR, pc::InterruptVector{PROGRAM_CODE_SELECTOR, tickHandler});

    showPage();

    for (;;) {
        if (pointerState.buttonDown == 1) {
            handleClick(pointerState.x, pointerState.y);
        }
        if (pc::dos::inputStatus()) {
            break;
        }
    }

    pc::dos::setVector(TICK_VECTOR, savedTickVector);
    restoreTickRate();
    releaseFrameBuffers();
    setVideoMode(TEXT_MODE);
    return 0;
}
