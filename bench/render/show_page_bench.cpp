// showPage of a full page against the floor it cannot beat: the two frame
// copies it makes (picture into composition, composition out), as plain
// memcpy into ordinary memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/frame_buffers.h"
#include "app/navigation.h"
#include "display/adapter.h"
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

double floorNs = 0;
double showPageNs = 0;

// The same two copies with the second through the display window: what the
// machine's window adds to the floor.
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

void BM_showPage(benchmark::State& state) {
    bench();
    for (auto _ : state) {
        showPage();
        benchmark::ClobberMemory();
    }
}

void BM_floorTwoPlainCopies(benchmark::State& state) {
    Bench& b = bench();
    static FrameBuffer plain;
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        std::memcpy(plain.pixels, b.composition->pixels, PICTURE_SIZE);
        benchmark::ClobberMemory();
    }
}

// showPage's first three steps alone: where the composition's share goes.
void BM_composePage(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        std::memcpy(b.composition->pixels, b.background->pixels, PICTURE_SIZE);
        drawButtons();
        drawPageText();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_floorTwoPlainCopies);
BENCHMARK(BM_showPage);
BENCHMARK(BM_composePage);
BENCHMARK(BM_twoCopiesThroughTheWindow);

// Prints the ratio of the two, from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark.
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) {
                continue;
            }
            double ns =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.benchmark_name().find("floor") != std::string::npos) {
                floorNs = ns;
            } else if (run.benchmark_name().find("showPage") != std::string::npos) {
                showPageNs = ns;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (floorNs > 0 && showPageNs > 0) {
        std::printf("floor %.0f ns, showPage %.0f ns, ratio %.2f (goal 3 at most)\n", floorNs,
                    showPageNs, showPageNs / floorNs);
    }
    return 0;
}
