// The viewer's module-level state as a whole.
#pragma once

// Puts every piece of the viewer's module-level state back to zero (null
// references, empty tables, a zero pointer state, no saved vector), as DOS
// leaves a program's data before its first instruction. Called by whatever
// starts folioMain, before every start, and by the fuzzer before every input;
// only while no program runs on the machine. Every module-level variable of
// app/, content/, render/, display/ and pointer/ is cleared here.
void clearViewerState();
