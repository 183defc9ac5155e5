// The video adapter: the viewer's only contact with it.
#pragma once

#include <cstdint>

// INT 10h AH=00h: a standard mode (0x13, 3), screen cleared. Only while the
// tick handler is not installed.
void setVideoMode(uint8_t mode);
// INT 10h AX=4F02h: the status byte AH, 0 when the mode is set.
uint8_t setVesaMode(uint16_t mode);
// INT 10h AX=4F05h, window A: 0xA0000 shows display memory from
// position * 64 KB on. Also called in the tick interrupt.
void selectWindow(uint8_t position);
// Reads port 0x3DA until a vertical retrace is under way. Also called in the
// tick interrupt.
void waitForRetrace();
// DAC entry index = red, green, blue (6-bit): ports 0x3C8, 0x3C9.
void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// DAC entries first, first + 1, ... (at most 256) from count red, green, blue
// triples: the port writes of setDacEntry for each in turn, made in one call.
void setDacEntries(uint8_t first, const uint8_t* redGreenBlue, int32_t count);
