// loadPage of a typical page (1,000 bytes of text, nine hotspots) with the page
// cache warm, against the floor of the same work done plainly: open, one read
// of the whole page block, close. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_buffers.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tools/book/book_writer.h"

namespace {

book::Page typicalPage() {
    book::Page p;
    for (size_t i = 0; i < p.picture.size(); ++i) {
        p.picture[i] = static_cast<uint8_t>(i * 31);
    }
    std::vector<uint8_t> text(1000, 'a');
    for (size_t i = 60; i < text.size(); i += 61) {
        text[i] = 13;
    }
    p.text = text;
    for (int16_t i = 0; i < MAX_HOTSPOTS; ++i) {
        book::HotspotEntry h;
        h.kind = i % 3 == 2 ? 1 : BUTTON_KIND;
        h.target = i;
        h.x1 = static_cast<int16_t>(20 + 60 * i);
        h.y1 = 440;
        h.x2 = static_cast<int16_t>(h.x1 + 56);
        h.y2 = 470;
        if (h.kind == BUTTON_KIND) {
            h.label = {'P', 'a', 'g', 'e', static_cast<uint8_t>('1' + i)};
        }
        p.hotspots.push_back(h);
    }
    return p;
}

// The book, its machine and the block's place; made once for the run.
struct Setting {
    std::filesystem::path directory;
    std::unique_ptr<platform::Machine> machine;
    int32_t blockOffset = 0;
    int32_t blockSize = 0;
};
Setting* setting = nullptr;

void BM_LoadPage(benchmark::State& state) {
    for (auto _ : state) {
        loadPage(0);
        benchmark::DoNotOptimize(hotspotCount);
    }
    state.SetBytesProcessed(state.iterations() * setting->blockSize);
}
BENCHMARK(BM_LoadPage);

void BM_OpenReadBlockClose(benchmark::State& state) {
    std::vector<uint8_t> block(static_cast<size_t>(setting->blockSize));
    for (auto _ : state) {
        pc::dos::Handle h = pc::dos::openFile(DATA_FILE_NAME);
        pc::dos::seek(h, setting->blockOffset);
        benchmark::DoNotOptimize(pc::dos::read(h, block.data(), setting->blockSize));
        pc::dos::closeFile(h);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * setting->blockSize);
}
BENCHMARK(BM_OpenReadBlockClose);

// Keeps the mean time per iteration of each benchmark for the ratio.
class KeepingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);

    Setting s;
    std::string name = (std::filesystem::temp_directory_path() / "folio-bench-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        return 1;
    }
    s.directory = name;
    book::Book b;
    b.pages.push_back(typicalPage());
    std::vector<uint8_t> bytes = book::serialize(b);
    s.blockOffset = book::pageOffsets(b)[0];
    s.blockSize = static_cast<int32_t>(bytes.size()) - s.blockOffset;
    book::writeFile((s.directory / DATA_FILE_NAME).string(), bytes);

    platform::Settings settings;
    settings.directory = s.directory.string();
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    s.machine = std::make_unique<platform::Machine>(settings);
    allocateFrameBuffers();
    loadCommonResources();
    loadPage(0);  // the page cache is warm from here on
    setting = &s;

    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double load = reporter.times["BM_LoadPage"];
    double floor = reporter.times["BM_OpenReadBlockClose"];
    if (load > 0 && floor > 0) {
        std::printf(
            "loadPage %.1f us, floor (open, one read of the block, close) %.1f us, ratio %.2f\n",
            load / 1000.0, floor / 1000.0, load / floor);
    }
    s.machine.reset();
    std::filesystem::remove_all(s.directory);
    return 0;
}
