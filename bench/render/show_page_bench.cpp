// showPage of a full page against the floor it cannot beat: the picture copied
// into the composition buffer and the composition buffer out again, both into
// ordinary memory, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/navigation.h"
#include "bench/support/figures.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "display/frame_output.h"
#include "full_page.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "render/buttons.h"
#include "render/text.h"

namespace {

struct Bench {
    Bench() : machine(settings()) {
        std::mt19937 random(7);
        composition = std::make_unique<FrameBuffer>();
        background = std::make_unique<FrameBuffer>();
        glyphs = std::make_unique<Font>();
        compositionBuffer = glyphTarget = composition.get();
        backgroundBuffer = background.get();
        font = glyphs.get();
        full_page::fillPicture(background->pixels, random);
        full_page::fillFont(*glyphs, random);
        full_page::fillText(random);
        full_page::fillButtons(random);
        for (auto& entry : palette.entries) {
            for (auto& level : entry) {
                level = static_cast<uint8_t>(random() & 63);
            }
        }
        setVesaMode(0x101);
    }
    static platform::Settings settings() {
        platform::Settings s;
        s.clock = platform::Clock::virtual_;
        s.standardOutputFd = -1;
        return s;
    }
    platform::Machine machine;
    std::unique_ptr<FrameBuffer> composition, background;
    std::unique_ptr<Font> glyphs;
};

Bench& bench() {
    static Bench b;
    return b;
}

// The floor: the picture into the composition buffer and the composition
// buffer out, both copies into ordinary memory.
void BM_floorTwoPlainCopies(benchmark::State& state) {
    Bench& b = bench();
    static FrameBuffer plain;
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        std::memcpy(plain.pixels, b.composition->pixels, PICTURE_SIZE);
        benchmark::ClobberMemory();
    }
}

void BM_showPage(benchmark::State& state) {
    bench();
    for (auto _ : state) {
        showPage();
        benchmark::ClobberMemory();
    }
}

// showPage's first three steps alone: the composition's share.
void BM_composePage(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        drawButtons();
        drawPageText();
        benchmark::ClobberMemory();
    }
}

// The palette's share: 512 entries of four port writes each.
void BM_blackenAndLoadPalette(benchmark::State& state) {
    bench();
    for (auto _ : state) {
        blackenPalette();
        loadPalette(palette);
    }
}

// The same two copies with the second through the display window, five
// positions: what the machine's window adds to a plain copy.
void BM_twoCopiesThroughTheWindow(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        for (uint32_t offset = 0, position = 0; offset < PICTURE_SIZE;
             offset += pc::DISPLAY_WINDOW_SIZE, ++position) {
            uint32_t bytes = PICTURE_SIZE - offset;
            selectWindow(static_cast<uint8_t>(position));
            std::memcpy(pc::displayWindow(), b.composition->pixels + offset,
                        bytes < pc::DISPLAY_WINDOW_SIZE ? bytes : pc::DISPLAY_WINDOW_SIZE);
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    figures::add("BM_floorTwoPlainCopies", BM_floorTwoPlainCopies);
    figures::add("BM_showPage", BM_showPage);
    figures::add("BM_composePage", BM_composePage);
    figures::add("BM_blackenAndLoadPalette", BM_blackenAndLoadPalette);
    figures::add("BM_twoCopiesThroughTheWindow", BM_twoCopiesThroughTheWindow);
    figures::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.print("BM_floorTwoPlainCopies", "floor: two plain copies of 307,200 bytes");
    reporter.print("BM_showPage", "showPage, 2,000 characters and 9 buttons");
    reporter.print("BM_composePage", "  of which the composition");
    reporter.print("BM_blackenAndLoadPalette", "  of which the palette");
    reporter.print("BM_twoCopiesThroughTheWindow", "two copies, the second through the window");
    reporter.printRatio("BM_showPage", "BM_floorTwoPlainCopies", "showPage / floor", 3);
    reporter.printRatio("BM_composePage", "BM_floorTwoPlainCopies", "composition alone / floor", 3);
    return 0;
}
