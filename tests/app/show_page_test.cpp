/*
 * Checks what showPage sends to the adapter and what it leaves in display memory, against a frame
 * the test composes itself. The fixture points the renderer's global pointers at buffers it owns,
 * fills these and the page model with computed patterns, and clears the pointers at the end. Both
 * tests compose the expected frame first, with the same drawing functions on a spare buffer, then
 * call showPage and compare bytes. The first also compares the traced order of window moves and
 * DAC writes; the second uses an empty text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/navigation.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "pointer/pointer_state.h"
#include "render/buttons.h"
#include "render/text.h"
#include "support/adapter_trace.h"

namespace {

using adapter_trace::dac;
using adapter_trace::Event;
using adapter_trace::window;

// A loaded page set straight into the page model: a picture, a button whose
// label lies under the first words of the text, and a palette whose entries
// 230 and 231 are not the text colours.
class ShowPageTest : public ::testing::Test {
  protected:
    ShowPageTest() : machine_(settings()) {
        composition_ = std::make_unique<FrameBuffer>();
        background_ = std::make_unique<FrameBuffer>();
        font_ = std::make_unique<Font>();
        compositionBuffer = composition_.get();
        backgroundBuffer = background_.get();
        glyphTarget = compositionBuffer;
        font = font_.get();

        for (uint32_t i = 0; i < PICTURE_SIZE; ++i) {
            // 640 * 7 is a multiple of 64, so without i / 640 every run of 640 pixels would be the
            // same and a frame shifted by whole rows would pass. With it pixel 0 is 0 and pixel
            // 640 is 1.
            background_->pixels[i] = static_cast<uint8_t>((i * 7 + i / 640) & 0x3F);
        }
        for (int32_t g = 0; g < 256; ++g) {
            for (int32_t r = 0; r < 16; ++r) {
                font->glyphs[g][r] = static_cast<uint8_t>(g * 37 + r * 11);
            }
        }
        buildGlyphMasks();
        std::memset(&buttonPieces, 2, sizeof buttonPieces);
        for (int32_t t = 0; t < 4; ++t) {
            for (int32_t v = 0; v < 256; ++v) {
                // A factor of 3 maps the 256 values onto 256 different bytes, and 64 * t sets the
                // tables apart: value 2 gives 7 in table 0 and 71 in table 1.
                shadeTables.tables[t][v] = static_cast<uint8_t>(v * 3 + 64 * t + 1);
            }
        }
        for (int32_t i = 0; i < 256; ++i) {
            // Entry 230 becomes 38, 57, 25 and entry 231 becomes 39, 57, 24, so the text colours
            // written later are a visible change.
            palette.entries[i][0] = static_cast<uint8_t>(i & 63);
            palette.entries[i][1] = static_cast<uint8_t>((i >> 2) & 63);
            palette.entries[i][2] = static_cast<uint8_t>((63 - i) & 63);
        }
        hotspots[0] = Hotspot{};
        hotspots[0].kind = BUTTON_KIND;
        hotspots[0].x1 = 4;
        hotspots[0].y1 = 3;
        hotspots[0].labelLength = 3;
        std::memcpy(hotspots[0].label, "ABC", 3);
        hotspotCount = 1;
        const char text[] = "Hi @there all";
        std::memcpy(pageText, text, sizeof text - 1);
        pageText[sizeof text - 1] = END_OF_TEXT;
        pointerState.tracking = 0;
    }
    ~ShowPageTest() override {
        // The members are freed after this body runs, so no global may still point at them.
        compositionBuffer = nullptr;
        backgroundBuffer = nullptr;
        glyphTarget = nullptr;
        font = nullptr;
    }

    // Static, because the constructor calls it to build machine_ before the other members exist.
    // The trace must be kept for the test that reads it back.
    static platform::Settings settings() {
        platform::Settings s;
        s.clock = platform::Clock::virtual_;
        s.standardOutputFd = -1;
        s.keepTrace = true;
        return s;
    }

    // The page composed in the order it must be: picture, buttons, text.
    std::unique_ptr<FrameBuffer> composedByHand(bool withText) {
        auto expected = std::make_unique<FrameBuffer>();
        std::memcpy(expected->pixels, background_->pixels, FRAME_BUFFER_SIZE);
        // Both pointers move together, so picture, labels and text all land in the spare buffer.
        // They are put back before returning, or showPage would compose into the expected frame.
        compositionBuffer = glyphTarget = expected.get();
        drawButtons();
        if (withText) {
            drawPageText();
        }
        compositionBuffer = glyphTarget = composition_.get();
        return expected;
    }

    std::vector<uint8_t> shown() const {
        std::vector<uint8_t> out(PICTURE_SIZE);
        machine_.copyDisplayMemory(out.data(), 0, PICTURE_SIZE);
        return out;
    }

    platform::Machine machine_;
    std::unique_ptr<FrameBuffer> composition_;
    std::unique_ptr<FrameBuffer> background_;
    std::unique_ptr<Font> font_;
};

TEST_F(ShowPageTest, BlackThenTheFrameThenThePaletteAndTheTextColoursLast) {
    auto picture = std::make_unique<FrameBuffer>(*background_);
    auto expected = composedByHand(true);
    // Only trace lines added from here on are compared; whatever the setup traced is skipped.
    size_t start = machine_.traceLines().size();
    showPage();

    std::vector<Event> order;
    for (int32_t i = 0; i < 256; ++i) {
        order.push_back(dac(i, 0, 0, 0));
    }
    for (int32_t p = 0; p < 5; ++p) {
        order.push_back(window(p));
    }
    for (int32_t i = 0; i < 256; ++i) {
        // The entries are stored in the reverse of the order the DAC takes them, hence 2, 1, 0.
        order.push_back(
            dac(i, palette.entries[i][2], palette.entries[i][1], palette.entries[i][0]));
    }
    order.push_back(dac(230, 45, 45, 45));
    order.push_back(dac(231, 50, 40, 0));
    EXPECT_EQ(adapter_trace::parse(machine_.traceLines(), start), order);

    EXPECT_TRUE(std::memcmp(composition_->pixels, expected->pixels, PICTURE_SIZE) == 0);
    EXPECT_TRUE(std::memcmp(shown().data(), expected->pixels, PICTURE_SIZE) == 0);
    EXPECT_TRUE(std::memcmp(background_->pixels, picture->pixels, FRAME_BUFFER_SIZE) == 0)
        << "composition wrote into the picture";

    uint8_t colours[256 * 3];
    machine_.copyDac(colours);
    EXPECT_EQ((std::vector<uint8_t>(colours + 3 * 230, colours + 3 * 232)),
              (std::vector<uint8_t>{45, 45, 45, 50, 40, 0}));
    // The fixture set this to 0, so a 1 shows that showPage switched it on.
    EXPECT_EQ(pointerState.tracking, 1);
}

TEST_F(ShowPageTest, APageWithoutTextGetsItsButtonsAndNoTextWalk) {
    // The X behind the end mark would show up in the picture if anything read past the mark. The
    // label starts in column (4 >> 3) + 1 = 1, and its three characters leave the cursor at 4.
    pageText[0] = END_OF_TEXT;
    pageText[1] = 'X';
    auto expected = composedByHand(false);
    showPage();
    EXPECT_TRUE(std::memcmp(shown().data(), expected->pixels, PICTURE_SIZE) == 0);
    // The text walk would have put the cursor back at (0, 0).
    EXPECT_EQ(textCursor.column, (4 >> 3) + 1 + 3);
    EXPECT_EQ(textCursor.row, 0);
}

}  // namespace
