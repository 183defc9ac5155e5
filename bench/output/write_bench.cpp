// The files unpack writes for the sample book (the manifest, the font, the
// pointer images and each page's PNGs, into two folders), written into an
// empty folder through writeFile in a batch, as unpack writes them, against
// the floor: the same files made with plain calls (open, write, fsync,
// close). The repetitions run in a random order among each other. The
// folder is FOLIO_BENCH_FOLDER when set (/dev/shm: the cost of the calls
// alone), else the temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/figures.h"
#include "content/layout.h"
#include "tools/output/output_batch.h"
#include "tools/output/output_file.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Unpacked {
    fs::path folder;  // written into afresh for each repetition
    fs::path book = fs::path(FOLIO_SAMPLE_BOOK_DIR) / DATA_FILE_NAME;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // path in folder, bytes

    Unpacked() {
        const char* chosen = std::getenv("FOLIO_BENCH_FOLDER");
        std::string pattern = ((chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path()) /
                               "folio-bench-XXXXXX")
                                  .string();
        folder = mkdtemp(pattern.data());
        const fs::path once = folder / "once";
        fs::create_directory(once);
        inspect::unpackBook(inspect::readBook(readAll(book)), once.string(),
                            {book.string(),
                             pack::DEFAULT_FONT,
                             false,
                             png::Compression::smallest,
                             nullptr,
                             {book.string(), pack::DEFAULT_FONT}});
        for (const auto& entry : fs::recursive_directory_iterator(once)) {
            if (entry.is_regular_file()) {
                files.emplace_back(fs::relative(entry.path(), once).string(),
                                   readAll(entry.path()));
            }
        }
        fs::remove_all(once);
    }
    ~Unpacked() { fs::remove_all(folder); }

    // The empty folder to write into, out of the time.
    std::string emptied(benchmark::State& state) const {
        state.PauseTiming();
        const fs::path into = folder / "into";
        fs::remove_all(into);
        fs::create_directories(into / "pages");
        state.ResumeTiming();
        return into.string() + "/";
    }
};

const Unpacked& unpacked() {
    static Unpacked u;
    return u;
}

void BM_floorPlainCalls(benchmark::State& state) {
    const Unpacked& u = unpacked();
    for (auto _ : state) {
        const std::string into = u.emptied(state);
        for (const auto& [name, bytes] : u.files) {
            const int fd =
                open((into + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
                fsync(fd) != 0 || close(fd) != 0) {
                state.SkipWithError("a plain write failed");
                return;
            }
        }
    }
    state.counters["files"] = static_cast<double>(u.files.size());
}

void BM_writeFilesInABatch(benchmark::State& state) {
    const Unpacked& u = unpacked();
    const output::Options options{{u.book.string()}};
    for (auto _ : state) {
        const std::string into = u.emptied(state);
        output::Batch batch;
        for (const auto& [name, bytes] : u.files) {
            output::writeFile(into + name, bytes, options);
        }
        batch.finish();
    }
    state.counters["files"] = static_cast<double>(u.files.size());
}

}  // namespace

int main(int argc, char** argv) {
    figures::initializeInterleaved(argc, argv);
    figures::add("BM_floorPlainCalls", BM_floorPlainCalls)->Unit(benchmark::kMicrosecond);
    figures::add("BM_writeFilesInABatch", BM_writeFilesInABatch)->Unit(benchmark::kMicrosecond);
    figures::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n%zu files in %s\n", unpacked().files.size(), unpacked().folder.c_str());
    reporter.print("BM_floorPlainCalls", "floor: open, write, fsync, close");
    reporter.print("BM_writeFilesInABatch", "writeFile in a batch, as unpack");
    reporter.printRatio("BM_writeFilesInABatch", "BM_floorPlainCalls", "writeFile / floor");
    return 0;
}
