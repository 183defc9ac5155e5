// loadPage of a typical page (1,000 bytes of text, nine hotspots) with the page
// cache warm, against the floor of the same work done plainly: open, one read
// of the whole page block, close. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

// The reads loadPage makes for the typical page, in order: what the DOS calls
// alone cost, without the page model.
void BM_SameReadsAlone(benchmark::State& state) {
    const book::Page page = typicalPage();
    std::vector<int32_t> sizes = {PALETTE_SIZE,
                                  SHADE_TABLES_SIZE,
                                  PICTURE_SIZE,
                                  2,
                                  static_cast<int32_t>(page.text->size()),
                                  2};
    for (const book::HotspotEntry& h : page.hotspots) {
        sizes.push_back(HOTSPOT_FIELDS_SIZE);
        if (h.kind == BUTTON_KIND) {
            sizes.push_back(1);
            sizes.push_back(static_cast<int32_t>(h.label.size()));
        }
    }
    std::vector<uint8_t> scratch(PICTURE_SIZE);
    for (auto _ : state) {
        pc::dos::Handle h = pc::dos::openFile(DATA_FILE_NAME);
        pc::dos::seek(h, setting->blockOffset);
        for (int32_t size : sizes) {
            benchmark::DoNotOptimize(pc::dos::read(h, scratch.data(), size));
        }
        pc::dos::closeFile(h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SameReadsAlone);

// Keeps the time per iteration of each benchmark for the ratio: the median
// when repetitions are asked for, else the one run.
class KeepingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
                times[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(name);
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

  private:
    std::set<std::string> medians_;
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
    double reads = reporter.times["BM_SameReadsAlone"];
    if (load > 0 && floor > 0) {
        std::printf(
            "loadPage %.1f us, floor (open, one read of the block, close) %.1f us, ratio %.2f\n",
            load / 1000.0, floor / 1000.0, load / floor);
    }
    if (load > 0 && reads > 0) {
        // The rest of the gap is the number of DOS calls the layout asks for.
        std::printf("the same DOS calls as loadPage, alone: %.1f us; loadPage is %.2f times that\n",
                    reads / 1000.0, load / reads);
    }
    s.machine.reset();
    std::filesystem::remove_all(s.directory);
    return 0;
}
