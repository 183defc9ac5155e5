// The two frames of the run, owned by the main routine.
#pragma once

#include <cstdint>

#include "content/page_model.h"

// Where each page is composed; the pointer restores from it in the tick
// interrupt. Set by allocateFrameBuffers, never changed until shutdown.
extern FrameBuffer* compositionBuffer;
// The loaded page's bare picture; filled by loadPage, read by showPage.
extern FrameBuffer* backgroundBuffer;

// Takes both blocks from the heap, compositionBuffer first. When a block is
// not obtained: restoreTickRate, text mode 3 and the end of the program with
// status -1, no message. Called once by the main routine, after initPointer.
void allocateFrameBuffers();

// Gives compositionBuffer back, then backgroundBuffer. Called at shutdown,
// after the tick handler has been removed.
void releaseFrameBuffers();
