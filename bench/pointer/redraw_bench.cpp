// The cost of one pointer redraw: 304 bytes restored and 304 drawn through the
// display window, with the window moves of the positions chosen, beside its
// floor: the same bytes restored and drawn into ordinary memory. The virtual
// clock's retrace is always under way, so the wait that ends a redraw is a
// single port read here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/support/figures.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/machine.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"

namespace {

platform::Settings benchSettings() {
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    return settings;
}

// Moves the pointer back and forth between two positions, so that every
// redraw restores one and draws the other.
void redraw(benchmark::State& state, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    platform::Machine machine(benchSettings());
    setVideoMode(0x13);
    setVesaMode(0x101);
    auto page = std::make_unique<FrameBuffer>();
    std::memset(page->pixels, 17, sizeof(page->pixels));
    CursorImages images{};
    std::memset(images.bytes, 200, sizeof(images.bytes));
    restoreSource = page.get();
    cursorImages = &images;

    bool there = false;
    for (auto _ : state) {
        pointerState.prevX = there ? x1 : x0;
        pointerState.prevY = there ? y1 : y0;
        pointerState.x = there ? x0 : x1;
        pointerState.y = there ? y0 : y1;
        redrawPointer();
        there = !there;
    }
    restoreSource = nullptr;
    cursorImages = nullptr;
}

// Both areas inside window unit 0: one window move per redraw.
void BM_RedrawWithinOneUnit(benchmark::State& state) {
    redraw(state, 300, 20, 301, 21);
}
// Both areas across the boundary of units 0 and 1: four moves per redraw.
void BM_RedrawAcrossUnits(benchmark::State& state) {
    redraw(state, 250, 102, 251, 101);
}
// Old area across units 1 and 2, new one across 3 and 4: five moves.
void BM_RedrawFiveWindowMoves(benchmark::State& state) {
    redraw(state, 510, 204, 380, 409);
}

// One window move alone, to tell the moves' share of a redraw from the bytes'.
void BM_SelectWindow(benchmark::State& state) {
    platform::Machine machine(benchSettings());
    setVideoMode(0x13);
    setVesaMode(0x101);
    uint8_t position = 0;
    for (auto _ : state) {
        selectWindow(position);
        position ^= 1;
    }
}

// The floor: the old area's 19 rows of 16 bytes copied back and the new
// sprite's opaque bytes stored, into an ordinary frame.
void BM_FloorIntoOrdinaryMemory(benchmark::State& state) {
    auto page = std::make_unique<FrameBuffer>();
    auto screen = std::make_unique<FrameBuffer>();
    std::memset(page->pixels, 17, sizeof(page->pixels));
    CursorImages images{};
    std::memset(images.bytes, 200, sizeof(images.bytes));
    bool there = false;
    for (auto _ : state) {
        const uint32_t from = there ? 102 * SCREEN_WIDTH + 250 : 101 * SCREEN_WIDTH + 251;
        const uint32_t to = there ? 101 * SCREEN_WIDTH + 251 : 102 * SCREEN_WIDTH + 250;
        for (int32_t row = 0; row < POINTER_HEIGHT; ++row) {
            const uint32_t at = from + static_cast<uint32_t>(row) * SCREEN_WIDTH;
            std::memcpy(screen->pixels + at, page->pixels + at, POINTER_WIDTH);
        }
        const uint8_t* image = images.bytes;
        for (int32_t row = 0; row < POINTER_HEIGHT; ++row) {
            uint8_t* line = screen->pixels + to + static_cast<uint32_t>(row) * SCREEN_WIDTH;
            for (int32_t column = 0; column < POINTER_WIDTH; ++column, ++image) {
                if (*image != 0) {
                    line[column] = *image;
                }
            }
        }
        benchmark::ClobberMemory();
        there = !there;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    figures::add("BM_FloorIntoOrdinaryMemory", BM_FloorIntoOrdinaryMemory);
    figures::add("BM_SelectWindow", BM_SelectWindow);
    figures::add("BM_RedrawWithinOneUnit", BM_RedrawWithinOneUnit);
    figures::add("BM_RedrawAcrossUnits", BM_RedrawAcrossUnits);
    figures::add("BM_RedrawFiveWindowMoves", BM_RedrawFiveWindowMoves);
    figures::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.print("BM_FloorIntoOrdinaryMemory", "floor: the same bytes into ordinary memory");
    reporter.print("BM_SelectWindow", "one window move");
    reporter.print("BM_RedrawWithinOneUnit", "redraw, one window move (goal 2 us)");
    reporter.print("BM_RedrawAcrossUnits", "redraw, four window moves (goal 2 us)");
    reporter.print("BM_RedrawFiveWindowMoves", "redraw, five window moves (goal 2 us)");
    reporter.printRatio("BM_RedrawFiveWindowMoves", "BM_FloorIntoOrdinaryMemory",
                        "redraw with five moves / floor");
    return 0;
}
