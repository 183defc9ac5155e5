#include "app/frame_buffers.h"

#include "app/main_routine.h"
#include "display/adapter.h"
#include "platform/pc.h"
#include "pointer/pointer_state.h"

FrameBuffer* compositionBuffer = nullptr;
FrameBuffer* backgroundBuffer = nullptr;

void allocateFrameBuffers() {
    // Neither block is cleared: loadPage and showPage fill each frame before
    // it is read.
    compositionBuffer = static_cast<FrameBuffer*>(pc::dos::allocate(sizeof(FrameBuffer)));
    backgroundBuffer = static_cast<FrameBuffer*>(pc::dos::allocate(sizeof(FrameBuffer)));
    if (compositionBuffer == nullptr || backgroundBuffer == nullptr) {
        restoreTickRate();
        setVideoMode(TEXT_MODE);
        pc::dos::exitProgram(FAILURE_STATUS);
    }
}

void releaseFrameBuffers() {
    pc::dos::release(compositionBuffer);
    pc::dos::release(backgroundBuffer);
}
