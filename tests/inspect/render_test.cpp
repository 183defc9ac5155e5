// render against folio itself: every page the sample book and a book of
// clipped buttons and long text can show, reached by clicks in a headless
// folio run and taken as a snapshot before the mouse moves again, must equal
// folio-pack render of that page pixel for pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/png/png_image.h"

namespace {

constexpr int POINTER_LIMIT_X = 623;  // the mouse driver's limits that folio sets
constexpr int POINTER_LIMIT_Y = 457;

int runCommand(int (*command)(pack::Arguments), std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    return command(pack::Arguments(argv.data(), argv.size()));
}

bool inside(const book::HotspotEntry& h, int x, int y) {
    return h.x1 < x && x < h.x2 && h.y1 < y && y < h.y2;
}

// The page a press at (x, y) on page `from` leaves on the screen: every
// hotspot that holds the point is followed, the scan going on over each new
// page from the next index.
int pageAfterPress(const book::Book& b, int from, int x, int y) {
    int page = from;
    for (size_t i = 0; i < b.pages[page].hotspots.size(); ++i) {
        const book::HotspotEntry& h = b.pages[page].hotspots[i];
        if (inside(h, x, y)) {
            page = inspect::effectiveTarget(h.target, static_cast<int>(b.pages.size()));
        }
    }
    return page;
}

struct Step {
    int x, y;   // the press
    int shows;  // the page then on the screen
};

// A walk from page 0 that shows every page a press can reach: a press into
// each hotspot of each page shown, in breadth-first order, the walk going
// back along the recorded path each time.
std::vector<std::vector<Step>> pathsToEveryPage(const book::Book& b) {
    std::vector<std::vector<Step>> paths(b.pages.size());
    std::vector<bool> seen(b.pages.size(), false);
    seen[0] = true;
    std::deque<int> queue{0};
    while (!queue.empty()) {
        int page = queue.front();
        queue.pop_front();
        for (const book::HotspotEntry& h : b.pages[page].hotspots) {
            int x = std::min((h.x1 + h.x2) / 2, POINTER_LIMIT_X);
            int y = std::min((h.y1 + h.y2) / 2, POINTER_LIMIT_Y);
            if (!inside(h, x, y)) {
                continue;
            }
            int shows = pageAfterPress(b, page, x, y);
            if (!seen[shows]) {
                seen[shows] = true;
                paths[shows] = paths[page];
                paths[shows].push_back({x, y, shows});
                queue.push_back(shows);
            }
        }
    }
    return paths;
}

std::vector<uint8_t> rgbOf(const std::string& path) {
    png::Image image = png::read(path);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), image.rgba.begin() + i, image.rgba.begin() + i + 3);
    }
    return rgb;
}

void expectSamePicture(const std::string& rendered, const std::string& snapshot) {
    std::vector<uint8_t> a = rgbOf(rendered);
    std::vector<uint8_t> b = rgbOf(snapshot);
    ASSERT_EQ(a.size(), b.size());
    int differences = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        if (!std::equal(a.begin() + i, a.begin() + i + 3, b.begin() + i) && ++differences <= 5) {
            ADD_FAILURE() << "pixel (" << i / 3 % 640 << ", " << i / 3 / 640 << ") differs";
        }
    }
    EXPECT_EQ(differences, 0);
}

// Renders every page of the book at folder/data that a reader can reach and
// compares each with the snapshot of a folio run that walks to it from page 0
// (one run per page).
void expectRenderMatchesFolio(const std::string& folder) {
    std::string data = folder + "/data";
    inspect::BookFile file = inspect::readBookFile(data);
    ASSERT_TRUE(file.opens);
    std::vector<std::vector<Step>> paths = pathsToEveryPage(file.book);

    auto runFolio = [&](const std::string& scriptPath) {
        std::string command = std::string(FOLIO_EXECUTABLE) +
                              " --headless --clock virtual --script " + scriptPath + " " + folder +
                              " > " + folder + "/folio.out 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        ASSERT_EQ(WEXITSTATUS(status), 0) << command;
    };
    {
        std::ofstream first(folder + "/page-0.script");
        first << "wait 2\nsnapshot " << folder << "/shown-0.png\nkey\n";
    }
    runFolio(folder + "/page-0.script");
    std::vector<int> compared{0};
    for (size_t k = 1; k < paths.size(); ++k) {
        if (paths[k].empty()) {
            continue;
        }
        std::string scriptPath = folder + "/page-" + std::to_string(k) + ".script";
        {
            std::ofstream walk(scriptPath);
            walk << "wait 2\n";
            for (const Step& step : paths[k]) {
                // The pointer is drawn where the mouse moves; the press then
                // shows a new page over it, and no move follows before the
                // snapshot.
                walk << "move " << step.x << " " << step.y << "\nwait 2\npress\nwait 2\n"
                     << "release\nwait 20\n";
            }
            walk << "snapshot " << folder << "/shown-" << k << ".png\nkey\n";
        }
        runFolio(scriptPath);
        compared.push_back(static_cast<int>(k));
    }
    for (int k : compared) {
        SCOPED_TRACE("page " + std::to_string(k));
        // Not two black screens: a page with text shows the ordinary text
        // colour (red, green, blue 45 widened to 182).
        if (file.book.pages[static_cast<size_t>(k)].text) {
            std::vector<uint8_t> shown = rgbOf(folder + "/shown-" + std::to_string(k) + ".png");
            size_t textPixels = 0;
            for (size_t i = 0; i < shown.size(); i += 3) {
                textPixels += shown[i] == 182 && shown[i + 1] == 182 && shown[i + 2] == 182;
            }
            EXPECT_GT(textPixels, 100u);
        }
        std::string rendered = folder + "/rendered-" + std::to_string(k) + ".png";
        ASSERT_EQ(
            runCommand(pack::renderCommand, {data, "--page", std::to_string(k), "-o", rendered}),
            0);
        expectSamePicture(rendered, folder + "/shown-" + std::to_string(k) + ".png");
    }
    EXPECT_GE(compared.size(), 2u) << "the walk reached no page beyond page 0";
}

TEST(Render, MatchesFolioOnEveryPageOfTheSampleBook) {
    std::string manifest = std::string(FOLIO_SOURCE_DIR) + "/examples/tour/book.toml";
    ASSERT_TRUE(std::filesystem::exists(manifest)) << manifest;
    test_support::ScratchFolder folderScratch("render-sample");
    std::string folder = folderScratch.string();
    ASSERT_EQ(runCommand(pack::buildCommand, {manifest, "-o", folder + "/data"}), 0);
    expectRenderMatchesFolio(folder);
}

// Buttons that leave the frame on every side, and a text that runs past the
// last column and the last row of the grid.
TEST(Render, MatchesFolioOnClippedButtonsAndLongText) {
    book::Book b = inspect_test::cleanBook();
    book::Page& cover = b.pages[0];
    std::vector<uint8_t> text;
    for (int row = 0; text.size() + 100 < MAX_TEXT; ++row) {
        for (int c = 0; c < (row % 3 == 0 ? 95 : 20); ++c) {
            text.push_back(static_cast<uint8_t>(c % 7 == 0    ? ' '
                                                : c % 11 == 0 ? '@'
                                                              : 'A' + row % 26));
        }
        text.push_back(13);
        text.push_back(10);
    }
    cover.text = text;
    auto clipped = [](int16_t x1, int16_t y1, int16_t target, int labelLength) {
        book::HotspotEntry h;
        h.kind = BUTTON_KIND;
        h.target = target;
        h.x1 = x1;
        h.y1 = y1;
        h.label.assign(static_cast<size_t>(labelLength), 'W');
        h.x2 = static_cast<int16_t>(x1 + 8 * (labelLength + 2));
        h.y2 = static_cast<int16_t>(y1 + 16);
        return h;
    };
    cover.hotspots = {clipped(590, 300, 1, 9), clipped(-20, 200, 2, 4), clipped(300, -7, 1, 3),
                      clipped(200, 470, 2, 5), clipped(610, 472, 1, 6), cover.hotspots[0]};
    b.pages[1].hotspots.push_back(clipped(-13, -9, 0, 2));
    test_support::ScratchFolder folderScratch("render-clipped");
    std::string folder = folderScratch.string();
    inspect_test::writeBook(folder + "/data", book::serialize(b));
    expectRenderMatchesFolio(folder);
}

}  // namespace
