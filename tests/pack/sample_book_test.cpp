// The sample book in examples/tour: its pictures are the generator's, it
// builds, it shows every feature, and its chain of links works in the viewer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/oklab.h"

namespace pack {
namespace {

const std::filesystem::path TOUR = std::filesystem::path(FOLIO_SOURCE_DIR) / "examples/tour";

int runQuietly(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

book::Book buildTour() {
    return buildBook(readManifest((TOUR / "book.toml").string()), BuildOptions{});
}

// The generator draws with the C library's sin and hypot, whose last bit may
// differ from one library or machine to another: a component may come out a
// level or two away from the committed one, never more.
constexpr int DRAWING_TOLERANCE = 2;

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

TEST(SampleBook, ThePicturesInTheRepositoryAreTheGeneratorsOwn) {
    test::ScratchFolder dir;
    ASSERT_EQ(runQuietly(std::string(TOUR_PICTURES_EXECUTABLE) + " " + dir.path().string()), 0);
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TOUR / "pictures")) {
        SCOPED_TRACE(entry.path().filename().string());
        png::Image committed = png::read(entry.path().string());
        png::Image drawn = png::read(dir.file(entry.path().filename().string()));
        ASSERT_EQ(committed.rgba.size(), drawn.rgba.size());
        EXPECT_LE(largestDifference(committed.rgba, drawn.rgba), DRAWING_TOLERANCE);
        // Indexed pictures are drawn in whole numbers only.
        EXPECT_EQ(committed.indices, drawn.indices);
        ++compared;
    }
    EXPECT_EQ(compared,
              static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                std::filesystem::directory_iterator())));
}

float lightness(const book::Page& page, uint8_t index) {
    const uint8_t* bgr = &page.palette[index * 3];
    auto shown = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return toOklab(shown(bgr[2]), shown(bgr[1]), shown(bgr[0])).L;
}

bool inside(const book::HotspotEntry& h, int x, int y) {
    return h.x1 < x && x < h.x2 && h.y1 < y && y < h.y2;
}

TEST(SampleBook, ShowsEveryFeature) {
    book::Book tour = buildTour();
    EXPECT_GE(tour.pages.size(), 6u);
    EXPECT_LE(tour.pages.size(), 10u);
    bool noText = false, marked = false, invisible = false, chain = false;
    bool onDark = false, onLight = false, onBusy = false;
    for (const book::Page& page : tour.pages) {
        noText |= !page.text.has_value();
        marked |=
            page.text && std::find(page.text->begin(), page.text->end(), '@') != page.text->end();
        for (size_t i = 0; i < page.hotspots.size(); ++i) {
            const book::HotspotEntry& h = page.hotspots[i];
            invisible |= h.kind != BUTTON_KIND;
            // A press inside hotspot i goes on through hotspot j > i of the
            // page it leads to when j covers the same point.
            const book::Page& next = tour.pages[h.target];
            for (size_t j = i + 1; j < next.hotspots.size(); ++j) {
                for (int y = h.y1 + 1; y < h.y2 && !chain; y += 4)
                    for (int x = h.x1 + 1; x < h.x2 && !chain; x += 4)
                        chain |= inside(next.hotspots[j], x, y);
            }
            if (h.kind != BUTTON_KIND)
                continue;
            // The picture under the button: its mean lightness and how much it varies.
            float sum = 0, sumSquares = 0;
            int count = 0;
            for (int y = h.y1; y < h.y1 + 16; ++y)
                for (int x = h.x1; x < h.x1 + 8 * (static_cast<int>(h.label.size()) + 2); ++x) {
                    float L = lightness(page, page.picture[y * SCREEN_WIDTH + x]);
                    sum += L;
                    sumSquares += L * L;
                    ++count;
                }
            float mean = sum / count, spread = std::sqrt(sumSquares / count - mean * mean);
            onDark |= mean < 0.3f && spread < 0.1f;
            onLight |= mean > 0.8f && spread < 0.1f;
            onBusy |= spread > 0.12f;
        }
    }
    EXPECT_TRUE(noText);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(invisible);
    EXPECT_TRUE(chain);
    EXPECT_TRUE(onDark);
    EXPECT_TRUE(onLight);
    EXPECT_TRUE(onBusy);
}

// One press on the middle door shows the garden: the viewer went through the
// hall and on, in one press.
TEST(SampleBook, OnePressFollowsTheChainInTheViewer) {
    test::ScratchFolder dir;
    book::Book tour = buildTour();
    book::writeFile(dir.file(DATA_FILE_NAME), book::serialize(tour));
    std::string shot = dir.file("after.png");
    dir.write("chain.script",
              "wait 4\n"
              "move 320 408\npress\nwait 2\nrelease\nwait 20\n"  // cover: Begin the tour
              "move 512 424\npress\nwait 2\nrelease\nwait 20\n"  // sky: Next
              "move 524 408\npress\nwait 2\nrelease\nwait 20\n"  // plasma: Next: three doors
              "move 320 320\npress\nwait 2\nrelease\nwait 20\n"  // doors: the middle door
              "snapshot " +
                  shot + "\nkey\n");
    ASSERT_EQ(runQuietly(std::string(FOLIO_EXECUTABLE) + " --headless --clock virtual --script " +
                         dir.file("chain.script") + " " + dir.path().string()),
              0);
    png::Image screen = png::read(shot);
    int garden = -1;
    for (size_t k = 0; k < tour.pages.size(); ++k) {
        if (!tour.pages[k].text)
            garden = static_cast<int>(k);
    }
    ASSERT_GE(garden, 0);
    // Rows well below the garden's buttons and away from the pointer.
    const book::Page& page = tour.pages[garden];
    for (int y = 100; y < 400; ++y) {
        for (int x = 0; x < 280; ++x) {
            const uint8_t* bgr = &page.palette[page.picture[y * SCREEN_WIDTH + x] * 3];
            const uint8_t* rgba = &screen.rgba[(y * SCREEN_WIDTH + x) * 4];
            ASSERT_EQ(rgba[0], (bgr[2] << 2) | (bgr[2] >> 4)) << x << ", " << y;
            ASSERT_EQ(rgba[2], (bgr[0] << 2) | (bgr[0] >> 4)) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace pack
