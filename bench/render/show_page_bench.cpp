// showPage of a full page, and of each page of the sample book, against the
// floor it cannot beat: the picture copied into the composition buffer and
// the composition buffer out again, both into ordinary memory, measured in
// the same run. The repetitions of all benchmarks run in a random order among
// each other (Google Benchmark's random interleaving), so that a machine's
// drift reaches the floor and the figures alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "bench/support/figures.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "display/frame_output.h"
#include "full_page.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "render/buttons.h"
#include "render/text.h"

namespace {

// The page model of the full page, kept to be put back before each
// benchmark of it: the sample book's benchmarks load their own pages.
struct FullPage {
    Font glyphs;
    uint8_t text[MAX_TEXT + 1];
    Hotspot records[MAX_HOTSPOTS + 1];
    ButtonPieces pieces;
    ShadeTables shades;
    Palette colours;
    FrameBuffer picture;
};

struct Bench {
    Bench() : machine(settings()) {
        std::mt19937 random(7);
        composition = std::make_unique<FrameBuffer>();
        background = std::make_unique<FrameBuffer>();
        compositionBuffer = glyphTarget = composition.get();
        backgroundBuffer = background.get();
        full = std::make_unique<FullPage>();
        full_page::fillPicture(full->picture.pixels, random);
        full_page::fillFont(full->glyphs, random);
        full_page::fillText(random);
        full_page::fillButtons(random);
        for (auto& entry : palette.entries) {
            for (auto& level : entry) {
                level = static_cast<uint8_t>(random() & 63);
            }
        }
        std::memcpy(full->text, pageText, sizeof pageText);
        std::memcpy(full->records, hotspots, sizeof hotspots);
        full->pieces = buttonPieces;
        full->shades = shadeTables;
        full->colours = palette;
        setVesaMode(0x101);
        loadFont();
        loadCommonResources();
        sampleFont = font;
    }
    static platform::Settings settings() {
        platform::Settings s;
        s.clock = platform::Clock::virtual_;
        s.standardOutputFd = -1;
        s.directory = FOLIO_SAMPLE_BOOK_DIR;
        return s;
    }
    // Before a benchmark of the full page.
    void useFullPage() {
        font = &full->glyphs;
        buildGlyphMasks();
        std::memcpy(pageText, full->text, sizeof pageText);
        std::memcpy(hotspots, full->records, sizeof hotspots);
        hotspotCount = MAX_HOTSPOTS;
        buttonPieces = full->pieces;
        shadeTables = full->shades;
        palette = full->colours;
        std::memcpy(background->pixels, full->picture.pixels, PICTURE_SIZE);
    }
    // Before a benchmark of page n of the sample book: its common resources
    // and font as loaded at start-up, then the page.
    void useSamplePage(int32_t n) {
        loadCommonResources();
        font = sampleFont;
        buildGlyphMasks();
        loadPage(n);
    }
    platform::Machine machine;
    std::unique_ptr<FrameBuffer> composition, background;
    std::unique_ptr<FullPage> full;
    Font* sampleFont = nullptr;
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
    bench().useFullPage();
    for (auto _ : state) {
        showPage();
        benchmark::ClobberMemory();
    }
}

// showPage's first three steps alone: the composition's share.
void BM_composePage(benchmark::State& state) {
    Bench& b = bench();
    b.useFullPage();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        drawButtons();
        drawPageText();
        benchmark::ClobberMemory();
    }
}

// The buttons' share, over the picture.
void BM_drawButtons(benchmark::State& state) {
    Bench& b = bench();
    b.useFullPage();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        drawButtons();
        benchmark::ClobberMemory();
    }
}

// The text's share, over the picture.
void BM_drawPageText(benchmark::State& state) {
    Bench& b = bench();
    b.useFullPage();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        drawPageText();
        benchmark::ClobberMemory();
    }
}

// A page of the sample book, as the viewer shows it.
void BM_showSamplePage(benchmark::State& state) {
    bench().useSamplePage(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        showPage();
        benchmark::ClobberMemory();
    }
}

// The palette's share: black, then the page's colours, a block of 768 bytes each.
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
    figures::initializeInterleaved(argc, argv);
    const int32_t samplePages = bench().sampleFont != nullptr ? pageTable.lastPage + 1 : 0;
    figures::add("BM_floorTwoPlainCopies", BM_floorTwoPlainCopies);
    figures::add("BM_showPage", BM_showPage);
    figures::add("BM_composePage", BM_composePage);
    figures::add("BM_drawButtons", BM_drawButtons);
    figures::add("BM_drawPageText", BM_drawPageText);
    figures::add("BM_blackenAndLoadPalette", BM_blackenAndLoadPalette);
    figures::add("BM_twoCopiesThroughTheWindow", BM_twoCopiesThroughTheWindow);
    for (int32_t n = 0; n < samplePages; ++n) {
        figures::add("BM_showSamplePage", BM_showSamplePage)->Arg(n);
    }
    figures::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.print("BM_floorTwoPlainCopies", "floor: two plain copies of 307,200 bytes");
    reporter.print("BM_showPage", "showPage, 2,000 characters and 9 buttons");
    reporter.print("BM_composePage", "  of which the composition");
    reporter.print("BM_drawButtons", "  of which the buttons, with a copy");
    reporter.print("BM_drawPageText", "  of which the text, with a copy");
    reporter.print("BM_blackenAndLoadPalette", "  of which the palette");
    reporter.print("BM_twoCopiesThroughTheWindow", "two copies, the second through the window");
    reporter.printRatio("BM_showPage", "BM_floorTwoPlainCopies", "showPage / floor", 3);
    reporter.printRatio("BM_composePage", "BM_floorTwoPlainCopies", "composition alone / floor", 3);
    for (int32_t n = 0; n < samplePages; ++n) {
        const std::string name = "BM_showSamplePage" + std::to_string(n);
        const std::string what = "showPage, sample book page " + std::to_string(n);
        reporter.print(name, what.c_str());
        reporter.printRatio(name, "BM_floorTwoPlainCopies", "  / floor", 2);
    }
    return 0;
}
