/*
 * Brings a virtual PC and the global pointer state to a known start for each test, and gives tests
 * the means to move the mouse, fill and read the screen and slice the machine's trace. The globals
 * restoreSource and cursorImages point into the fixture while it lives. Expected screens are
 * computed separately by a plain model of the redraw, without the display window.
 */
#include "pointer_fixture.h"

#include <cstring>

#include "display/adapter.h"
#include "platform/pc.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"

namespace pointer_test {

namespace {

platform::Settings testSettings() {
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    settings.keepTrace = true;
    return settings;
}

void mouseDriver(uint16_t ax, uint16_t cx, uint16_t dx) {
    pc::Registers regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    pc::interrupt(0x33, regs);
}

}  // namespace

PointerFixture::PointerFixture() : machine(testSettings()), page(std::make_unique<FrameBuffer>()) {
    setVideoMode(0x13);
    EXPECT_EQ(setVesaMode(0x101), 0);
    // The reset comes first because it puts the driver's ranges back to their defaults. Functions
    // 7 and 8 then set the horizontal and vertical range, minimum in CX and maximum in DX.
    mouseDriver(0x0000, 0, 0);
    mouseDriver(0x0007, 0, static_cast<uint16_t>(POINTER_MAX_X));
    mouseDriver(0x0008, 0, static_cast<uint16_t>(POINTER_MAX_Y));

    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            page->pixels[y * SCREEN_WIDTH + x] = pagePixel(x, y);
        }
    }
    for (int r = 0; r < POINTER_HEIGHT; ++r) {
        for (int c = 0; c < POINTER_WIDTH; ++c) {
            images.bytes[r * POINTER_WIDTH + c] = normalImagePixel(r, c);
            images.bytes[HAND_IMAGE_OFFSET + r * POINTER_WIDTH + c] = handImagePixel(r, c);
        }
    }
    restoreSource = page.get();
    cursorImages = &images;

    // These globals outlive a test, so each field is reset here lest one test's position, hold-off
    // or tracking leak into the next.
    pointerState.x = 0;
    pointerState.y = 0;
    pointerState.prevX = 0;
    pointerState.prevY = 0;
    pointerState.cursorOffset = 0;
    pointerState.buttonDown = 0;
    pointerState.tracking = 0;
    pointerState.holdOffTicks = 0;
    hotspotCount = 0;
    // Drops the trace of the setup itself, so a test's first call returns only its own lines.
    newTraceLines();
}

PointerFixture::~PointerFixture() {
    restoreSource = nullptr;
    cursorImages = nullptr;
}

// Changes only the machine's mouse; pointerState follows when the tick handler next polls.
void PointerFixture::driverState(int x, int y, uint16_t buttons) {
    machine.moveMouse(x, y);
    machine.setMouseButtons(buttons);
}

void PointerFixture::fillScreen() {
    // 640 x 480 is 307,200 bytes: four 64 KB windows cover 262,144, so the fifth is needed for the
    // rest.
    for (uint8_t position = 0; position < 5; ++position) {
        selectWindow(position);
        std::memset(pc::displayWindow(), SCREEN_BEFORE, pc::DISPLAY_WINDOW_SIZE);
    }
    // The fill's own window moves must not be counted as those of the redraw under test.
    newTraceLines();
}

std::vector<uint8_t> PointerFixture::screen() const {
    std::vector<uint8_t> frame(PICTURE_SIZE);
    machine.copyDisplayMemory(frame.data(), 0, PICTURE_SIZE);
    return frame;
}

std::vector<std::string> PointerFixture::newTraceLines() {
    std::vector<std::string> all = machine.traceLines();
    // traceSeen_ indexes the full trace, which therefore must only grow between calls.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(traceSeen_),
                                   all.end());
    traceSeen_ = all.size();
    return fresh;
}

std::vector<int> PointerFixture::windowMoves(const std::vector<std::string>& lines) {
    std::vector<int> moves;
    for (const std::string& line : lines) {
        if (line.rfind("INT 10 AX=4F05", 0) != 0) {
            continue;
        }
        const size_t dx = line.find("DX=");
        // Four hex digits follow, so DX=0004 gives 4. A line without DX still counts as a move,
        // but as -1, which matches no window position.
        moves.push_back(dx == std::string::npos ? -1
                                                : std::stoi(line.substr(dx + 3, 4), nullptr, 16));
    }
    return moves;
}

// Restoring before drawing matters when the areas overlap: holes in the new image then show the
// page, not the old sprite. Nothing is clipped, so both positions must keep the whole sprite
// inside the frame.
std::vector<uint8_t> expectedAfterRedraw(std::vector<uint8_t> before, Point prev, Point now,
                                         bool hand) {
    for (int r = 0; r < POINTER_HEIGHT; ++r) {
        for (int c = 0; c < POINTER_WIDTH; ++c) {
            before[(prev.y + r) * SCREEN_WIDTH + prev.x + c] = pagePixel(prev.x + c, prev.y + r);
        }
    }
    for (int r = 0; r < POINTER_HEIGHT; ++r) {
        for (int c = 0; c < POINTER_WIDTH; ++c) {
            const uint8_t pixel = hand ? handImagePixel(r, c) : normalImagePixel(r, c);
            if (pixel != 0) {
                before[(now.y + r) * SCREEN_WIDTH + now.x + c] = pixel;
            }
        }
    }
    return before;
}

}  // namespace pointer_test
