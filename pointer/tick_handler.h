// The INT 1Ch handler: polls the mouse, redraws the pointer when it moved,
// runs the hold-off down. Runs in the tick interrupt only.
#pragma once

void tickHandler();
