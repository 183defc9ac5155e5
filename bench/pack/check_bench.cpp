// Reading the sample book as every command does, once, into fresh pages; and
// folio-pack check's lints on it: everything worked out from the file (clicks
// and held presses followed box by box, reach, marked words, the layout), and
// the contrast of the text, which has the viewer draw every page on the
// virtual PC first. The floor: copying the book's bytes once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "content/layout.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/viewer_pages.h"

namespace {

struct SampleBook {
    std::filesystem::path folder;
    std::vector<uint8_t> bytes;
    SampleBook() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "folio-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        bytes = book::serialize(pack::buildBook(
            pack::readManifest(FOLIO_SOURCE_DIR "/examples/tour/book.toml"), pack::BuildOptions{}));
        book::writeFile((folder / DATA_FILE_NAME).string(), bytes);
    }
    ~SampleBook() { std::filesystem::remove_all(folder); }
};

const SampleBook& sample() {
    static SampleBook book;
    return book;
}

void copyTheBook(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = sample().bytes;
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyTheBook)->Unit(benchmark::kMillisecond);

void readTheBook(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(inspect::readBook(sample().bytes));
    }
}
BENCHMARK(readTheBook)->Unit(benchmark::kMillisecond);

void lintsFromTheFile(benchmark::State& state) {
    inspect::BookFile file = inspect::readBook(sample().bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(inspect::checkBook(file, expectedDataTime));
    }
}
BENCHMARK(lintsFromTheFile)->Unit(benchmark::kMillisecond);

// As check runs them: the viewer set up on the book, every page drawn.
void allLintsWithTheViewer(benchmark::State& state) {
    inspect::BookFile file = inspect::readBook(sample().bytes);
    const std::string data = (sample().folder / DATA_FILE_NAME).string();
    for (auto _ : state) {
        inspect::ViewerPages viewer(data);
        benchmark::DoNotOptimize(inspect::checkBook(file, expectedDataTime, &viewer));
    }
}
BENCHMARK(allLintsWithTheViewer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
