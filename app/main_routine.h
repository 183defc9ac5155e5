// The viewer's main routine: start-up, main loop and shutdown.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The text mode of every way out after the first mode change, and the status
// of every start-up failure (-1, as the parent sees it).
constexpr uint8_t TEXT_MODE = 3;
constexpr uint8_t FAILURE_STATUS = 0xFF;

// The INT 1Ch vector found at start-up; put back first at shutdown.
extern pc::InterruptVector savedTickVector;

// 1 when the named file's last-write time equals expected; 0 when it differs,
// or when the file cannot be opened or its status read.
int32_t checkDataFile(const char* name, int32_t expected);

// The start-up in the viewer's order, in the three steps folioMain takes one
// after the other; folio-pack's drawing of pages, which has no pointer and
// no tick, takes the first and the last. Each ends the program (status -1)
// where the viewer's start-up ends, saying what the viewer says.
// Mode 0x13, then VESA mode 0x101: "Svga initalization failed." if refused.
void startDisplay();
// The mouse driver and the pointer's images: "Mouse initalization failed."
// without a driver.
void startPointer();
// The frame buffers, the font and the book's common resources: "Program is
// corrupted." for a book of no page.
void startDrawing();

// The program the machine runs. Returns 0 on a normal quit; every start-up
// failure ends the program with status -1 (255) instead.
int folioMain();
