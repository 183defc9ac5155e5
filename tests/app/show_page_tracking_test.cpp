// The pointer's tracking as the adapter sees it while showPage sends a page
// out: every window move and DAC write happens with tracking off.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/machine.h"
#include "pointer/pointer_state.h"
#include "render/text.h"

// The link wraps selectWindow, setDacEntry and setDacEntries; these see each
// call on its way to the adapter.
void realSelectWindow(uint8_t position) asm("__real__Z12selectWindowh");
void realSetDacEntry(uint8_t, uint8_t, uint8_t, uint8_t) asm("__real__Z11setDacEntryhhhh");
void wrappedSelectWindow(uint8_t position) asm("__wrap__Z12selectWindowh");
void wrappedSetDacEntry(uint8_t, uint8_t, uint8_t, uint8_t) asm("__wrap__Z11setDacEntryhhhh");
void realSetDacEntries(uint8_t, const uint8_t*, int32_t) asm("__real__Z13setDacEntrieshPKhi");
void wrappedSetDacEntries(uint8_t, const uint8_t*, int32_t) asm("__wrap__Z13setDacEntrieshPKhi");

namespace {
struct AdapterCall {
    char kind;  // 'w' window, 'd' DAC entry, 'p' DAC entries (a palette)
    uint8_t tracking;
};
std::vector<AdapterCall> calls;
}  // namespace

void wrappedSelectWindow(uint8_t position) {
    calls.push_back({'w', pointerState.tracking});
    realSelectWindow(position);
}

void wrappedSetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    calls.push_back({'d', pointerState.tracking});
    realSetDacEntry(index, red, green, blue);
}

void wrappedSetDacEntries(uint8_t first, const uint8_t* redGreenBlue, int32_t count) {
    calls.push_back({'p', pointerState.tracking});
    realSetDacEntries(first, redGreenBlue, count);
}

namespace {

TEST(ShowPageTracking, EveryWindowMoveAndDacWriteHappensWithTrackingOff) {
    platform::Settings s;
    s.clock = platform::Clock::virtual_;
    s.standardOutputFd = -1;
    platform::Machine machine(s);
    auto composition = std::make_unique<FrameBuffer>();
    auto background = std::make_unique<FrameBuffer>();
    auto glyphs = std::make_unique<Font>();
    std::memset(glyphs.get(), 0x5A, sizeof(Font));
    compositionBuffer = glyphTarget = composition.get();
    backgroundBuffer = background.get();
    font = glyphs.get();
    buildGlyphMasks();
    const char text[] = "Some @text";
    std::memcpy(pageText, text, sizeof text - 1);
    pageText[sizeof text - 1] = END_OF_TEXT;
    hotspotCount = 0;

    for (uint8_t before : {uint8_t{0}, uint8_t{1}}) {
        pointerState.tracking = before;
        calls.clear();
        showPage();
        // Black, five windows, the page's palette, the two text colours.
        std::string kinds;
        for (const AdapterCall& call : calls) {
            kinds += call.kind;
        }
        ASSERT_EQ(kinds, "pwwwwwpdd");
        for (size_t i = 0; i < calls.size(); ++i) {
            ASSERT_EQ(calls[i].tracking, 0) << "call " << i << " (" << calls[i].kind << ")";
        }
        EXPECT_EQ(pointerState.tracking, 1);
    }
    compositionBuffer = glyphTarget = backgroundBuffer = nullptr;
    font = nullptr;
}

}  // namespace
