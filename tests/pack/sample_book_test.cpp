// The sample book in examples/tour: its pictures are the generator's, it
// builds, it shows every feature, and every link of it, and of the book that
// folio-pack new starts, shows in the viewer the page it names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>

#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/oklab.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/viewer_pages.h"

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

TEST(SampleBook, ShowsEveryFeature) {
    book::Book tour = buildTour();
    EXPECT_GE(tour.pages.size(), 6u);
    EXPECT_LE(tour.pages.size(), 10u);
    bool noText = false, marked = false, invisible = false;
    bool onDark = false, onLight = false, onBusy = false;
    for (const book::Page& page : tour.pages) {
        noText |= !page.text.has_value();
        marked |=
            page.text && std::find(page.text->begin(), page.text->end(), '@') != page.text->end();
        for (size_t i = 0; i < page.hotspots.size(); ++i) {
            const book::HotspotEntry& h = page.hotspots[i];
            invisible |= h.kind != BUTTON_KIND;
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
    EXPECT_TRUE(onDark);
    EXPECT_TRUE(onLight);
    EXPECT_TRUE(onBusy);
}

// Nothing for check to say of the sample book, drawn by the viewer, not even a
// note: it is the book new authors read first.
TEST(SampleBook, ChecksCleanForAReader) {
    test::ScratchFolder dir;
    std::vector<uint8_t> bytes = book::serialize(buildTour());
    book::writeFile(dir.file(DATA_FILE_NAME), bytes);
    inspect::ViewerPages viewer(dir.file(DATA_FILE_NAME));
    for (const inspect::Finding& f :
         inspect::checkBook(inspect::readBook(bytes), std::nullopt, &viewer))
        ADD_FAILURE() << f.code << ": " << inspect::describe(f);
}

// A click at point (x, y) of hotspot `hotspot` of page `page`, which names
// page `target`.
struct Click {
    int page, hotspot, x, y, target;
};

// The middle of the points of a hotspot the pointer can press: inside the
// edges, within 0..623 and 0..457.
std::optional<std::pair<int, int>> pressPoint(const book::HotspotEntry& h) {
    int left = std::max(h.x1 + 1, 0), right = std::min(h.x2 - 1, 623);
    int top = std::max(h.y1 + 1, 0), bottom = std::min(h.y2 - 1, 457);
    if (left > right || top > bottom)
        return std::nullopt;
    return std::pair{(left + right) / 2, (top + bottom) / 2};
}

// Clicks that press every hotspot of every page once, from page 0, going
// from page to page by the links as they are written.
std::vector<Click> everyHotspotOnce(const book::Book& book) {
    std::vector<std::vector<bool>> pressed(book.pages.size());
    size_t left = 0;
    for (size_t k = 0; k < book.pages.size(); ++k) {
        pressed[k].resize(book.pages[k].hotspots.size());
        for (size_t i = 0; i < pressed[k].size(); ++i) {
            pressed[k][i] = !pressPoint(book.pages[k].hotspots[i]);
            left += pressed[k][i] ? 0 : 1;
        }
    }
    std::vector<Click> clicks;
    int page = 0;
    auto press = [&](int hotspot) {
        const book::HotspotEntry& h = book.pages[page].hotspots[hotspot];
        auto [x, y] = *pressPoint(h);
        clicks.push_back(Click{page, hotspot, x, y, h.target});
        if (!pressed[page][hotspot]) {
            pressed[page][hotspot] = true;
            --left;
        }
        page = h.target;
    };
    while (left > 0) {
        // The nearest page with a hotspot not pressed yet, and the way there.
        std::vector<std::pair<int, int>> cameBy(book.pages.size(), {-1, -1});
        std::deque<int> queue{page};
        cameBy[page] = {page, -1};
        int goal = -1;
        while (!queue.empty() && goal < 0) {
            int k = queue.front();
            queue.pop_front();
            if (std::find(pressed[k].begin(), pressed[k].end(), false) != pressed[k].end()) {
                goal = k;
                break;
            }
            for (size_t i = 0; i < book.pages[k].hotspots.size(); ++i) {
                int to = book.pages[k].hotspots[i].target;
                if (cameBy[to].first < 0 && pressPoint(book.pages[k].hotspots[i])) {
                    cameBy[to] = {k, static_cast<int>(i)};
                    queue.push_back(to);
                }
            }
        }
        if (goal < 0) {
            ADD_FAILURE() << "hotspots that no link leads to from page " << page;
            return clicks;
        }
        std::vector<int> way;
        for (int k = goal; k != page; k = cameBy[k].first)
            way.insert(way.begin(), cameBy[k].second);
        for (int hotspot : way)
            press(hotspot);
        press(static_cast<int>(std::find(pressed[page].begin(), pressed[page].end(), false) -
                               pressed[page].begin()));
    }
    return clicks;
}

// A reader clicks every hotspot of every page, in the viewer, and after each
// click the screen shows the page that the hotspot names, pixel for pixel as
// the viewer draws it: no click goes on through the page it leads to.
void expectEveryClickShowsItsPage(const book::Book& book) {
    test::ScratchFolder dir;
    std::string data = dir.file(DATA_FILE_NAME);
    book::writeFile(data, book::serialize(book));
    std::vector<Click> clicks = everyHotspotOnce(book);
    std::string script = "wait 4\n";
    for (size_t n = 0; n < clicks.size(); ++n) {
        script += "move " + std::to_string(clicks[n].x) + " " + std::to_string(clicks[n].y) +
                  "\nwait 1\npress\nwait 2\nrelease\nwait 20\nsnapshot " +
                  dir.file("click-" + std::to_string(n) + ".png") + "\n";
    }
    dir.write("clicks.script", script + "key\n");
    ASSERT_EQ(runQuietly(std::string(FOLIO_EXECUTABLE) + " --headless --clock virtual --script " +
                         dir.file("clicks.script") + " " + dir.path().string()),
              0);
    inspect::ViewerPages viewer(data);
    std::vector<inspect::RgbFrame> frames;
    for (int k = 0; k < viewer.pageCount(); ++k)
        frames.push_back(viewer.show(k));
    auto shows = [](const png::Image& screen, const inspect::RgbFrame& frame) {
        for (size_t i = 0; i < frame.rgb.size() / 3; ++i) {
            if (!std::equal(&frame.rgb[3 * i], &frame.rgb[3 * i + 3], &screen.rgba[4 * i]))
                return false;
        }
        return true;
    };
    for (size_t n = 0; n < clicks.size(); ++n) {
        const Click& c = clicks[n];
        png::Image screen = png::read(dir.file("click-" + std::to_string(n) + ".png"));
        if (!shows(screen, frames[c.target])) {
            int shown = -1;
            for (size_t k = 0; k < frames.size(); ++k)
                shown = shows(screen, frames[k]) ? static_cast<int>(k) : shown;
            ADD_FAILURE() << "page " << c.page << ", hotspot " << c.hotspot << ": a click at ("
                          << c.x << ", " << c.y << ") should show page " << c.target
                          << " and shows page " << shown;
            return;  // the clicks after it start from the wrong page
        }
    }
    EXPECT_GE(clicks.size(), 2u);
}

TEST(ReaderClicks, EveryLinkOfTheSampleBookShowsItsPage) {
    expectEveryClickShowsItsPage(buildTour());
}

TEST(ReaderClicks, EveryLinkOfTheStarterBookShowsItsPage) {
    test::ScratchFolder dir;
    std::string folder = dir.file("started");
    std::string folderArg = folder;
    char* args[] = {folderArg.data()};
    testing::internal::CaptureStdout();
    ASSERT_EQ(newCommand(Arguments(args, 1)), 0);
    testing::internal::GetCapturedStdout();
    expectEveryClickShowsItsPage(
        buildBook(readManifest(folder + "/" + MANIFEST_NAME), BuildOptions{}));
}

}  // namespace
}  // namespace pack
