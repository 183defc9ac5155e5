// drawPageText alone, over a full page of text.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/page_model.h"
#include "full_page.h"
#include "render/text.h"

namespace {

void BM_drawPageText(benchmark::State& state) {
    // The fixed seed yields the same picture, font and text in every run.
    std::mt19937 random(4);
    auto frame = std::make_unique<FrameBuffer>();
    auto glyphs = std::make_unique<Font>();
    full_page::fillPicture(frame->pixels, random);
    full_page::fillFont(*glyphs, random);
    full_page::fillText(random);
    // drawPageText and buildGlyphMasks take no arguments, so target and font go in through
    // globals, set before either call.
    glyphTarget = frame.get();
    font = glyphs.get();
    buildGlyphMasks();

    for (auto _ : state) {
        drawPageText();
        benchmark::DoNotOptimize(frame->pixels);
        benchmark::ClobberMemory();
    }
    // The inverted rate is time / (iterations x 1975), 25 rows of 79 glyphs; the row-ending 13s
    // are not counted.
    state.counters["per_glyph"] =
        benchmark::Counter(full_page::GLYPHS_DRAWN, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_drawPageText);

}  // namespace

BENCHMARK_MAIN();
