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

// The program the machine runs. Returns 0 on a normal quit; every start-up
// failure ends the program with status -1 (255) instead.
int folioMain();
