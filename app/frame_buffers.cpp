#include "app/frame_buffers.h"

#include "app/main_routine.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/pc.h"
#include "pointer/pointer_state.h"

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
