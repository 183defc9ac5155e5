// Taking and giving back the two frames of the run (compositionBuffer and
// backgroundBuffer, declared with the page model).
#pragma once

// Takes both blocks from the heap, compositionBuffer first. When a block is
// not obtained: restoreTickRate, text mode 3 and the end of the program with
// status -1, no message. Called once by the main routine, after initPointer.
void allocateFrameBuffers();

// Gives compositionBuffer back, then backgroundBuffer. Called at shutdown,
// after the tick handler has been removed.
void releaseFrameBuffers();
