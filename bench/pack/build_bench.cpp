// folio-pack build of 20 true-colour 640 x 480 pages, as the command runs it:
// manifest, font, PNG reading, quantizing, shade tables, writing the book.
// Wall time and the CPU time of the whole process (the pictures are made on
// every core). The goal is under 3 s of wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/pack/commands.h"
#include "tools/png/png_image.h"

namespace {

constexpr int PAGES = 20;

// A photograph-like picture: smooth gradients, detail and noise, different
// for every page.
std::vector<uint8_t> picture(int page) {
    std::vector<uint8_t> rgb(static_cast<size_t>(PICTURE_SIZE) * 3);
    uint32_t noise = 12345u + static_cast<uint32_t>(page);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            noise = noise * 1664525u + 1013904223u;
            float n = static_cast<float>(noise >> 24) / 255.0f;
            float a = std::sin(x / (20.0f + page) + page) + std::cos(y / (15.0f + page));
            size_t p = (static_cast<size_t>(y) * SCREEN_WIDTH + x) * 3;
            rgb[p] =
                static_cast<uint8_t>(std::clamp(127 + 60 * a + 30 * n + x / 10.0f, 0.0f, 255.0f));
            rgb[p + 1] = static_cast<uint8_t>(
                std::clamp(100 + 50 * std::sin(a * 2) + y / 4.0f, 0.0f, 255.0f));
            rgb[p + 2] = static_cast<uint8_t>(
                std::clamp(90 + 80 * std::cos(a + page) + 20 * n, 0.0f, 255.0f));
        }
    }
    return rgb;
}

class Book {
  public:
    Book() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "folio-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        std::ofstream manifest(dir_ / "book.toml");
        for (int k = 0; k < PAGES; ++k) {
            std::string name = "page" + std::to_string(k) + ".png";
            png::writeRgb((dir_ / name).string(), SCREEN_WIDTH, SCREEN_HEIGHT, picture(k));
            manifest << "[[page]]\nid = \"p" << k << "\"\npicture = \"" << name
                     << "\"\ntext = \"\"\"\n Page " << k << " of the @benchmark\n\"\"\"\n"
                     << "  [[page.button]]\n  label = \"Next\"\n  at = [40, 440]\n  to = \"p"
                     << (k + 1) % PAGES << "\"\n";
        }
    }
    ~Book() { std::filesystem::remove_all(dir_); }
    std::string manifest() const { return (dir_ / "book.toml").string(); }

  private:
    std::filesystem::path dir_;
};

void packTwentyPages(benchmark::State& state) {
    Book book;
    std::string manifest = book.manifest();
    std::vector<char*> args = {manifest.data()};
    // Cold builds: no cache folder to keep converted pictures in
    // (bench/pack/rebuild-figures measures rebuilds).
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    for (auto _ : state) {
        if (pack::buildCommand(pack::Arguments(args.data(), args.size())) != 0) {
            state.SkipWithError("the build failed");
            break;
        }
    }
    state.counters["pages"] = PAGES;
}
BENCHMARK(packTwentyPages)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
