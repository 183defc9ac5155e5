/*
 * Drives the frame and palette output against a simulated machine, then checks two records of it:
 * the adapter events in the machine's trace and the bytes that ended up in display memory or the
 * DAC. Each test first puts known values where the output will land, notes the trace length, makes
 * one output call and compares what was added after that mark. The mark has to be taken after the
 * preparation, because preparing also goes through the adapter.
 */
#include "display/frame_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "support/adapter_trace.h"
#include "support/sanitizers.h"

#ifdef FOLIO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using adapter_trace::dac;
using adapter_trace::Event;
using adapter_trace::window;

constexpr uint32_t WINDOW_BYTES = 65536;
constexpr uint8_t DISPLAY_CANARY = 0xEE;
constexpr uint8_t BUFFER_TAIL = 0x77;

class FrameOutputTest : public ::testing::Test {
  protected:
    FrameOutputTest() : machine_(settings()) {}

    // Static, so the constructor can call it before machine_ exists. The trace has to be kept
    // because eventsSince() and traceLength() read nothing else.
    static platform::Settings settings() {
        platform::Settings s;
        s.clock = platform::Clock::virtual_;
        s.standardOutputFd = -1;
        s.keepTrace = true;
        return s;
    }

    // The offset counts from the start of display memory, not of the selected window, so one call
    // can read across windows.
    std::vector<uint8_t> displayMemory(uint32_t offset, uint32_t bytes) const {
        std::vector<uint8_t> out(bytes);
        machine_.copyDisplayMemory(out.data(), offset, bytes);
        return out;
    }

    // Parses from the given trace line on; pass a traceLength() taken just before the call under
    // test.
    std::vector<Event> eventsSince(size_t line) const {
        return adapter_trace::parse(machine_.traceLines(), line);
    }
    size_t traceLength() const { return machine_.traceLines().size(); }

    platform::Machine machine_;
};

TEST_F(FrameOutputTest, AFrameGoesOutThroughFiveWindowsAndNothingPastIt) {
    ASSERT_EQ(setVesaMode(0x101), 0);
    // Display memory past the frame, in the last window the frame uses.
    selectWindow(4);
    // Fills all of window 4, so it must follow the selection of that window. The frame then covers
    // the first 45,056 bytes and the other 20,480 must still hold the canary.
    std::memset(pc::displayWindow(), DISPLAY_CANARY, WINDOW_BYTES);

    auto frame = std::make_unique<FrameBuffer>();
    for (uint32_t i = 0; i < PICTURE_SIZE; ++i) {
        // Differs between neighbours and between windows.
        frame->pixels[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ ((i >> 16) * 0x55));
    }
    frame->pixels[102 * 640 + 255] = 0xA1;  // the last byte of position 0
    frame->pixels[102 * 640 + 256] = 0xB2;  // the first of position 1
    // The tail value differs from the canary, so bytes copied from beyond the picture would show
    // up in display memory.
    std::memset(frame->pixels + PICTURE_SIZE, BUFFER_TAIL, FRAME_BUFFER_SIZE - PICTURE_SIZE);
#ifdef FOLIO_TEST_ASAN
    // With the address sanitizer even a read of the tail is reported, whether or not the byte
    // reaches the display.
    ASAN_POISON_MEMORY_REGION(frame->pixels + PICTURE_SIZE, FRAME_BUFFER_SIZE - PICTURE_SIZE);
#endif

    size_t start = traceLength();
    presentFrame(*frame);
#ifdef FOLIO_TEST_ASAN
    // Lifted before the buffer is freed, so no poisoned stretch outlives the test's use of it.
    ASAN_UNPOISON_MEMORY_REGION(frame->pixels + PICTURE_SIZE, FRAME_BUFFER_SIZE - PICTURE_SIZE);
#endif

    EXPECT_EQ(eventsSince(start),
              (std::vector<Event>{window(0), window(1), window(2), window(3), window(4)}));
    EXPECT_EQ(machine_.windowPosition(), 4);

    std::vector<uint8_t> shown = displayMemory(0, PICTURE_SIZE);
    EXPECT_TRUE(std::memcmp(shown.data(), frame->pixels, PICTURE_SIZE) == 0);
    // 102 * 640 + 255 is 65,535, the last offset of window 0, so these two bytes lie on either
    // side of the first window change.
    EXPECT_EQ(displayMemory(WINDOW_BYTES - 1, 2), (std::vector<uint8_t>{0xA1, 0xB2}));
    // Position 4 takes 45,056 bytes; the rest of its window keeps what it had.
    EXPECT_EQ(displayMemory(PICTURE_SIZE, 5 * WINDOW_BYTES - PICTURE_SIZE),
              std::vector<uint8_t>(5 * WINDOW_BYTES - PICTURE_SIZE, DISPLAY_CANARY));
}

TEST_F(FrameOutputTest, APaletteStoredBlueGreenRedReachesTheDacAsRedGreenBlue) {
    Palette p;
    for (int32_t i = 0; i < 256; ++i) {
        // The mask keeps each colour within the DAC's six bits, and the three formulas differ so
        // that swapped colours are noticed.
        p.entries[i][0] = static_cast<uint8_t>(i & 63);            // blue
        p.entries[i][1] = static_cast<uint8_t>((i * 3 + 1) & 63);  // green
        p.entries[i][2] = static_cast<uint8_t>((i * 5 + 2) & 63);  // red
    }
    // One entry with plain numbers: 1, 2, 3 as stored must come out of the DAC as 3, 2, 1, checked
    // at the end without the formulas.
    p.entries[7][0] = 1;
    p.entries[7][1] = 2;
    p.entries[7][2] = 3;

    size_t start = traceLength();
    loadPalette(p);

    std::vector<Event> expected;
    for (int32_t i = 0; i < 256; ++i) {
        expected.push_back(dac(i, p.entries[i][2], p.entries[i][1], p.entries[i][0]));
    }
    EXPECT_EQ(eventsSince(start), expected);
    // The index anew for every entry: four port writes each.
    EXPECT_EQ(traceLength() - start, size_t{1024});

    uint8_t colours[256 * 3];
    machine_.copyDac(colours);
    for (int32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(colours[3 * i], p.entries[i][2]) << "red of " << i;
        ASSERT_EQ(colours[3 * i + 1], p.entries[i][1]) << "green of " << i;
        ASSERT_EQ(colours[3 * i + 2], p.entries[i][0]) << "blue of " << i;
    }
    EXPECT_EQ(colours[3 * 7], 3);
    EXPECT_EQ(colours[3 * 7 + 1], 2);
    EXPECT_EQ(colours[3 * 7 + 2], 1);
}

TEST_F(FrameOutputTest, BlackeningSetsEveryEntryToBlackInOrder) {
    for (int32_t i = 0; i < 256; ++i) {
        // Red 63 and blue 1 leave no entry black beforehand, so an entry that blackening skips
        // cannot pass.
        setDacEntry(static_cast<uint8_t>(i), 63, static_cast<uint8_t>(i & 63), 1);
    }
    size_t start = traceLength();
    blackenPalette();

    std::vector<Event> expected;
    for (int32_t i = 0; i < 256; ++i) {
        expected.push_back(dac(i, 0, 0, 0));
    }
    EXPECT_EQ(eventsSince(start), expected);
    uint8_t colours[256 * 3];
    machine_.copyDac(colours);
    EXPECT_EQ(std::vector<uint8_t>(colours, colours + sizeof colours),
              std::vector<uint8_t>(sizeof colours, 0));
}

}  // namespace
