// The real window under a private Xvfb: xdotool moves the X pointer and
// clicks, xwd shows what the window shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/png/png_image.h"
#include "trace_order.h"
#include "x_session.h"

namespace {

using namespace trace_order;
using test_books::shown;

std::array<uint8_t, 3> onScreen(const std::array<uint8_t, 3>& sixBit) {
    return {shown(sixBit[0]), shown(sixBit[1]), shown(sixBit[2])};
}

const std::vector<std::string> SHUTDOWN = {"DOS 25 1C",      "OUT 0043 36", "OUT 0040 FF",
                                           "OUT 0040 FF",    "DOS 49",      "DOS 49",
                                           "INT 10 AX=0003", "DOS 4C 00"};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<x_session::Server>(screenWidth_, screenHeight_);
        book_ = work_ + "/two-pages";
        std::filesystem::create_directories(book_);
        test_books::writeBook(book_, test_books::twoPageBook());
        trace_ = work_ + "/trace";
    }
    void TearDown() override { server_.reset(); }

    // Starts folio on the book and waits for its window and its main loop.
    std::unique_ptr<folio_process::Child> start(std::vector<std::string> options) {
        options.insert(options.end(), {"--trace", trace_, book_});
        auto child = std::make_unique<folio_process::Child>(options, work_);
        std::optional<std::string> id = x_session::findWindow("two-pages - folio");
        EXPECT_TRUE(id) << "no window";
        window_ = id.value_or("0");
        EXPECT_TRUE(folio_process::waitForLine(trace_, "DOS 0B"));
        return child;
    }

    // Captures until the probe shows the colour (what the window shows lags
    // the machine by up to a refresh).
    std::optional<x_session::Capture> captureShowing(int x, int y,
                                                     const std::array<uint8_t, 3>& rgb) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::optional<x_session::Capture> capture;
        while (std::chrono::steady_clock::now() < deadline) {
            capture = x_session::captureWindow(window_);
            if (capture && x < capture->width && y < capture->height && capture->at(x, y) == rgb) {
                return capture;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the window never showed the colour at " << x << "," << y;
        return capture;
    }

    // The viewer's ticks keep to the grid of host time even while an idle
    // viewer defers them (its trace then gets their lines only when input
    // comes), so waiting for ticks is waiting for their time.
    static void waitTicks(int ticks) {
        std::this_thread::sleep_for(std::chrono::microseconds(31250) * ticks);
    }

    // Three ticks later the viewer has not begun its shutdown: no key
    // reached it (a key would have woken it at once).
    void expectNoKeyReachedTheViewer() {
        waitTicks(3);
        EXPECT_EQ(count(folio_process::readLines(trace_), "DOS 25 1C"), 1);
    }

    // 17 more ticks: a followed link's hold-off of 16 ticks is over, so the
    // next press counts.
    void waitOutTheHoldOff() { waitTicks(17 + 1); }

    void expectViewersShutdown() {
        std::vector<std::string> lines = folio_process::readLines(trace_);
        std::vector<std::string> rest = after(lines, last(lines, "DOS 0B"));
        EXPECT_TRUE(matchPrefixes(rest, SHUTDOWN)) << joined(rest);
    }

    // Waits until a capture of the window has the size (a resize lands
    // after the request).
    std::optional<x_session::Capture> captureSized(int width, int height) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::optional<x_session::Capture> capture;
        while (std::chrono::steady_clock::now() < deadline) {
            capture = x_session::captureWindow(window_);
            if (capture && capture->width == width && capture->height == height) {
                return capture;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the window never became " << width << " x " << height;
        return capture;
    }

    int screenWidth_ = 1920, screenHeight_ = 1080;
    std::unique_ptr<x_session::Server> server_;
    test_support::ScratchFolder scratch_{"window"};
    std::string work_ = scratch_.string();
    std::string book_, trace_, window_;
};

class WindowScale : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(WindowScale, ClickFollowsTheLinkAndTheSecondPageFillsTheWindow) {
    const int scale = GetParam();
    auto child = start({"--scale", std::to_string(scale)});
    const auto page0 = onScreen(test_books::PAGE0_COLOUR);
    const auto page1 = onScreen(test_books::PAGE1_COLOUR);
    auto first = captureShowing(test_books::PROBE_X * scale, test_books::PROBE_Y * scale, page0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 640 * scale);
    EXPECT_EQ(first->height, 480 * scale);

    const test_books::Rect link = test_books::PAGE0_LINK;
    int x = (link.x1 + link.x2) / 2, y = (link.y1 + link.y2) / 2;
    x_session::run("xdotool mousemove --window " + window_ + " " + std::to_string(x * scale) + " " +
                   std::to_string(y * scale));
    // Held until the page changes: the viewer sees the button on its ticks.
    x_session::run("xdotool mousedown 1");
    auto second = captureShowing(test_books::PROBE_X * scale, test_books::PROBE_Y * scale, page1);
    x_session::run("xdotool mouseup 1");
    ASSERT_TRUE(second);
    // Every screen pixel outside the pointer's box shows page 1's colour,
    // as a scale x scale block at its place.
    int wrong = 0;
    for (int sy = 0; sy < 480; ++sy) {
        for (int sx = 0; sx < 640; ++sx) {
            bool underPointer = sx >= x - 2 && sx < x + 20 && sy >= y - 2 && sy < y + 24;
            if (underPointer) {
                continue;
            }
            for (int d = 0; d < scale * scale; ++d) {
                wrong += second->at(sx * scale + d % scale, sy * scale + d / scale) != page1;
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    x_session::run("xdotool key a");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    expectViewersShutdown();
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowScale, ::testing::Values(1, 2));

// A tap (xdotool's click: press and release at once, as tap-to-click sends
// them) follows the link every time. Each click waits out the hold-off that
// the last followed link started.
TEST_F(WindowTest, EveryQuickClickFollowsTheLink) {
    auto child = start({"--scale", "1"});
    const auto page0 = onScreen(test_books::PAGE0_COLOUR);
    const auto page1 = onScreen(test_books::PAGE1_COLOUR);
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y, page0));
    const int clicks = 10;
    int followed = 0;
    for (int i = 0; i < clicks; ++i) {
        const test_books::Rect link = i % 2 == 0 ? test_books::PAGE0_LINK : test_books::PAGE1_LINK;
        const auto& next = i % 2 == 0 ? page1 : page0;
        waitOutTheHoldOff();
        x_session::run("xdotool mousemove --window " + window_ + " " +
                       std::to_string((link.x1 + link.x2) / 2) + " " +
                       std::to_string((link.y1 + link.y2) / 2) + " click 1");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            auto capture = x_session::captureWindow(window_);
            if (capture && capture->at(test_books::PROBE_X, test_books::PROBE_Y) == next) {
                ++followed;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (followed != i + 1) {
            break;  // the pages no longer alternate: the rest would say nothing
        }
    }
    EXPECT_EQ(followed, clicks);
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    expectViewersShutdown();
}

// A window whose viewer rests sleeps until an event: neither the window's
// thread nor the processor wakes while nothing moves.
TEST_F(WindowTest, AnIdleWindowWakesNoThread) {
    auto child = start({"--scale", "1"});
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE0_COLOUR)));
    waitTicks(4);  // two ticks at rest, and the wait
    std::map<std::string, long> before = folio_process::sleepsPerThread(child->pid());
    waitTicks(64);
    std::map<std::string, long> after = folio_process::sleepsPerThread(child->pid());
    for (const char* idle : {"main", "processor"}) {
        EXPECT_LE(after[idle] - before[idle], 1) << idle << " woke during 64 ticks";
    }
    x_session::run("xdotool key Escape");
    EXPECT_EQ(child->wait().status, 0);
}

// PrintScreen saves what a snapshot would show and leaves the viewer
// running; a second shot in the same second keeps the first. A recording
// keeps each shot as a snapshot, which its replay writes again.
TEST_F(WindowTest, PrintScreenSavesTheScreenAndTheViewerGoesOn) {
    std::ofstream(work_ + "/snap.script") << "wait 2\nsnapshot " << work_ << "/snapshot.png\n";
    folio_process::Result reference = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", work_ + "/snap.script", book_}, work_);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string shots = work_ + "/shots";
    std::filesystem::create_directories(shots);

    // The X pointer away from the window, so that no sprite is drawn.
    x_session::run("xdotool mousemove 0 0");
    const std::string recording = work_ + "/shots.script";
    auto child = start({"--scale", "1", "--shots", shots, "--record", recording});
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE0_COLOUR)));
    x_session::run("xdotool key Print key Print");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::filesystem::path> saved;
    while (saved.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        saved.clear();
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            saved.push_back(entry.path());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(saved.size(), 2u);
    // The title says where the last one went: no terminal need be watched.
    EXPECT_TRUE(x_session::findWindow("screenshot " + shots + "/folio-", 10));
    png::Image snapshot = png::read(work_ + "/snapshot.png");
    for (const auto& path : saved) {
        EXPECT_EQ(path.filename().string().rfind("folio-", 0), 0u) << path;
        EXPECT_EQ(png::read(path.string()).rgba, snapshot.rgba) << path;
    }
    expectNoKeyReachedTheViewer();
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    for (const auto& path : saved) {
        EXPECT_NE(result.err.find("folio: screenshot " + path.string() + "\n"), std::string::npos)
            << result.err;
    }
    expectViewersShutdown();

    std::string recorded = folio_process::readFile(recording);
    for (const auto& path : saved) {
        EXPECT_NE(recorded.find("\nsnapshot " + path.string() + "\n"), std::string::npos)
            << recorded;
        std::filesystem::remove(path);
    }
    folio_process::Result replay = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", recording, book_}, work_);
    EXPECT_EQ(replay.status, 0) << replay.err;
    for (const auto& path : saved) {
        EXPECT_EQ(png::read(path.string()).rgba, snapshot.rgba) << path;
    }
}

// A run in the window on the real clock, recorded, replays headless on the
// virtual clock to the same pages: the same snapshots, the same page loads.
TEST_F(WindowTest, RecordedRunReplaysHeadlessToTheSameSnapshots) {
    const test_books::Rect to1 = test_books::PAGE0_LINK, to0 = test_books::PAGE1_LINK;
    auto centre = [](const test_books::Rect& r) {
        return std::to_string((r.x1 + r.x2) / 2) + " " + std::to_string((r.y1 + r.y2) / 2);
    };
    const std::vector<std::string> shots = {work_ + "/one.png", work_ + "/two.png",
                                            work_ + "/three.png"};
    std::ofstream(work_ + "/walk.script")
        << "wait 8\nmove " << centre(to1) << "\nwait 8\npress\nwait 3\nrelease\nwait 30\n"
        << "snapshot " << shots[0] << "\n"
        << "move " << centre(to0) << "\nwait 8\npress\nrelease\nwait 30\n"
        << "snapshot " << shots[1] << "\n"
        << "move 30 40\nwait 8\nsnapshot " << shots[2] << "\nkey a\n";
    const std::string recording = work_ + "/recorded.script";
    x_session::run("xdotool mousemove 0 0");
    auto child = start({"--scale", "1", "--script", work_ + "/walk.script", "--record", recording});
    folio_process::Result live = child->wait();
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_NE(live.err.find("recorded the input to " + recording), std::string::npos) << live.err;
    std::vector<png::Image> shown;
    for (const std::string& shot : shots) {
        shown.push_back(png::read(shot));
        std::filesystem::remove(shot);
    }
    auto pageLoads = [](const std::string& trace) {
        std::vector<std::string> seeks;
        for (const std::string& line : folio_process::readLines(trace)) {
            if (startsWith(line, "DOS 42")) {
                seeks.push_back(line);
            }
        }
        return seeks;
    };

    const std::string replayTrace = work_ + "/replay-trace";
    folio_process::Result replay = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", recording, "--trace", replayTrace, book_},
        work_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(png::read(shots[i]).rgba, shown[i].rgba) << shots[i];
    }
    EXPECT_EQ(pageLoads(replayTrace), pageLoads(trace_));
    // The live run went to page 1 and back: four seeks for the resources,
    // then page 0, page 1 and page 0 again.
    EXPECT_EQ(pageLoads(trace_).size(), 7u);
}

// --watch brings the author back to the page shown, in the new book; when
// the same input leads elsewhere now, back to page 0.
TEST_F(WindowTest, WatchKeepsThePageShownAcrossRebuilds) {
    x_session::run("xdotool mousemove 0 0");
    auto child = start({"--scale", "1", "--watch"});
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE0_COLOUR)));
    const test_books::Rect link = test_books::PAGE0_LINK;
    x_session::run("xdotool mousemove --window " + window_ + " " +
                   std::to_string((link.x1 + link.x2) / 2) + " " +
                   std::to_string((link.y1 + link.y2) / 2) + " click 1");
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE1_COLOUR)));

    // Page 1 repainted: the restart shows it, not page 0.
    book::Book repainted = test_books::twoPageBook();
    const std::array<uint8_t, 3> newColour = {5, 50, 20};
    repainted.pages[1].palette[2 * 3] = newColour[2];
    repainted.pages[1].palette[2 * 3 + 1] = newColour[1];
    repainted.pages[1].palette[2 * 3 + 2] = newColour[0];
    test_books::writeBook(book_, repainted);
    ASSERT_TRUE(folio_process::waitForLine(trace_, "INT 10 AX=0013", 2));
    EXPECT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y, onScreen(newColour)));

    // The link moved away: the same click now misses.
    book::Book moved = repainted;
    moved.pages[0].hotspots[0].x1 = 400;
    moved.pages[0].hotspots[0].x2 = 500;
    test_books::writeBook(book_, moved);
    ASSERT_TRUE(folio_process::waitForLine(trace_, "INT 10 AX=0013", 4))
        << "the replay, then page 0 anew";
    EXPECT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE0_COLOUR)));

    // On page 1 again through the moved link; then page 1 is gone.
    waitOutTheHoldOff();
    x_session::run("xdotool mousemove --window " + window_ + " 450 150 click 1");
    ASSERT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y, onScreen(newColour)));
    book::Book onePage = moved;
    onePage.pages.pop_back();
    onePage.pages[0].hotspots.clear();
    test_books::writeBook(book_, onePage);
    ASSERT_TRUE(folio_process::waitForLine(trace_, "INT 10 AX=0013", 5));
    EXPECT_TRUE(captureShowing(test_books::PROBE_X, test_books::PROBE_Y,
                               onScreen(test_books::PAGE0_COLOUR)));

    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("the input that led to page 1 leads elsewhere in the new book; "
                              "back on page 0"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("the new book has no page 1; back on page 0"), std::string::npos)
        << result.err;
}

// Xvfb has no window manager: fullscreen must fill the screen by itself, the
// picture centred at the largest scale that fits, every link reachable.
struct FullscreenCase {
    int screenWidth, screenHeight;
    int scale, x, y;  // where the picture stands
};

void PrintTo(const FullscreenCase& c, std::ostream* os) {
    *os << c.screenWidth << "x" << c.screenHeight;
}

class WindowFullscreen : public WindowTest, public ::testing::WithParamInterface<FullscreenCase> {
  protected:
    WindowFullscreen() {
        screenWidth_ = GetParam().screenWidth;
        screenHeight_ = GetParam().screenHeight;
    }
    // The screen point over a pixel of the picture.
    std::string at(int x, int y) const {
        const FullscreenCase& c = GetParam();
        return std::to_string(c.x + x * c.scale) + " " + std::to_string(c.y + y * c.scale);
    }
};

TEST_P(WindowFullscreen, FillsTheScreenCentredAndAltEnterGoesBack) {
    const FullscreenCase& c = GetParam();
    auto child = start({"--fullscreen"});
    const auto page0 = onScreen(test_books::PAGE0_COLOUR);
    const auto page1 = onScreen(test_books::PAGE1_COLOUR);
    auto full = captureSized(c.screenWidth, c.screenHeight);
    ASSERT_TRUE(full);
    full = captureShowing(c.x + test_books::PROBE_X * c.scale, c.y + test_books::PROBE_Y * c.scale,
                          page0);
    ASSERT_TRUE(full);
    const int right = c.x + 640 * c.scale - 1, bottom = c.y + 480 * c.scale - 1;
    EXPECT_EQ(full->at(c.x, c.y), page0);
    EXPECT_EQ(full->at(right, bottom), page0);
    const std::array<uint8_t, 3> black = {0, 0, 0};
    if (c.y > 0) {
        EXPECT_EQ(full->at(c.x, c.y - 1), black);
        EXPECT_EQ(full->at(right, bottom + 1), black);
    }
    if (c.x > 0) {
        EXPECT_EQ(full->at(c.x - 1, c.y), black);
    }
    // Page 0's link, then page 1's, which lies near the picture's bottom.
    x_session::run("xdotool mousemove " + at(200, 150) + " click 1");
    ASSERT_TRUE(captureShowing(c.x + test_books::PROBE_X * c.scale,
                               c.y + test_books::PROBE_Y * c.scale, page1));
    waitOutTheHoldOff();
    x_session::run("xdotool mousemove " + at(500, 440) + " click 1");
    ASSERT_TRUE(captureShowing(c.x + test_books::PROBE_X * c.scale,
                               c.y + test_books::PROBE_Y * c.scale, page0));

    // Back to the window it started from: the largest scale that fits.
    x_session::run("xdotool key alt+Return");
    EXPECT_TRUE(captureSized(640 * c.scale, 480 * c.scale));
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    expectViewersShutdown();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFullscreen,
                         ::testing::Values(FullscreenCase{800, 600, 1, 80, 60},
                                           FullscreenCase{1280, 1024, 2, 0, 32}));

// A scale past the screen is lowered to the largest that fits, with a word.
TEST_F(WindowTest, ScaleLargerThanTheScreenIsLowered) {
    auto child = start({"--scale", "3"});
    EXPECT_TRUE(captureSized(1280, 960)) << "1920 x 1080 holds the picture twice";
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "folio: --scale 3 does not fit the screen (1920 x 1080); showing at 2\n");
}

TEST_F(WindowTest, CloseEndsThroughTheViewersShutdown) {
    auto child = start({"--scale", "1"});
    x_session::requestClose(window_);
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expectViewersShutdown();
}

TEST_F(WindowTest, ResizedWindowKeepsTheWholeScaledPictureCentred) {
    auto child = start({"--scale", "1"});
    // At the screen's corner, so that all of it can be captured.
    x_session::run("xdotool windowmove " + window_ + " 0 0 windowsize " + window_ + " 1900 1000");
    // 1900 x 1000 holds the picture twice: at (310, 20), black around it.
    const auto page0 = onScreen(test_books::PAGE0_COLOUR);
    auto full = captureShowing(310 + test_books::PROBE_X * 2, 20 + test_books::PROBE_Y * 2, page0);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->width, 1900);
    ASSERT_EQ(full->height, 1000);
    const std::array<uint8_t, 3> black = {0, 0, 0};
    struct Probe {
        int x, y;
        bool picture;
    };
    const Probe probes[] = {{309, 500, false},  {1590, 500, false}, {1000, 19, false},
                            {1000, 980, false}, {0, 0, false},      {1899, 999, false},
                            {310, 979, true},   {1589, 20, true},   {1589, 979, true}};
    for (const Probe& p : probes) {
        EXPECT_EQ(full->at(p.x, p.y), p.picture ? page0 : black) << p.x << "," << p.y;
    }
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(WindowTest, AltEnterIsTheHostsAndNeverReachesTheViewer) {
    auto child = start({"--scale", "1"});
    x_session::run("xdotool mousemove --window " + window_ + " 600 400 key alt+Return");
    expectNoKeyReachedTheViewer();
    x_session::run("xdotool key Escape");
    folio_process::Result result = child->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    expectViewersShutdown();
}

TEST(NoDisplay, OneLineSuggestingHeadlessAndStatus2) {
    test_support::ScratchFolder workScratch("no-display");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    folio_process::Result result = folio_process::run({work}, work);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("DISPLAY and WAYLAND_DISPLAY are unset; try --headless"),
              std::string::npos)
        << result.err;
}

}  // namespace
