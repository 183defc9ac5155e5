// The table of scripts in the real window under Xvfb, on the real clock: the
// snapshots must show the same pages as headless, and the window itself must
// show each snapshot's picture while the script waits after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "folio_process.h"
#include "script_suite.h"
#include "tools/png/png_image.h"
#include "x_session.h"

namespace {

using script_suite::ScriptCase;
using Clock = std::chrono::steady_clock;

bool waitForFile(const std::string& path, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Pixels of the window's capture that differ from the picture, the fewest
// seen in captures over about a second (the window lags the machine by up to
// a refresh); -1 when no capture had the picture's size.
long fewestDifferences(const std::string& window, const png::Image& picture) {
    long fewest = -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    while (fewest != 0 && Clock::now() < deadline) {
        std::optional<x_session::Capture> capture = x_session::captureWindow(window);
        if (!capture || capture->width != static_cast<int>(picture.width) ||
            capture->height != static_cast<int>(picture.height)) {
            continue;
        }
        long differing = 0;
        for (size_t p = 0; p < capture->rgb.size() / 3; ++p) {
            for (int c = 0; c < 3; ++c) {
                if (capture->rgb[p * 3 + c] != picture.rgba[p * 4 + c]) {
                    ++differing;
                    break;
                }
            }
        }
        fewest = fewest < 0 ? differing : std::min(fewest, differing);
    }
    return fewest;
}

class WindowScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(WindowScripts, EverySnapshotAndTheWindowShowItsPage) {
    x_session::Server server(1920, 1080);
    // The X pointer out of the window's way: only the script moves the mouse.
    x_session::run("xdotool mousemove 1919 1079");
    const script_suite::PreparedCase prepared = script_suite::prepare(GetParam());
    folio_process::Child child({"--scale", "1", "--script", prepared.script, prepared.book},
                               prepared.folder);
    std::optional<std::string> window = x_session::findWindow("book - folio");
    ASSERT_TRUE(window) << "no window";
    for (size_t i = 0; i < prepared.taken.size(); ++i) {
        ASSERT_TRUE(waitForFile(prepared.taken[i], std::chrono::seconds(120))) << prepared.taken[i];
        EXPECT_EQ(fewestDifferences(*window, png::read(prepared.expected[i])), 0)
            << "the window while " << prepared.taken[i] << " was taken";
    }
    folio_process::Result result = child.wait(120);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    for (size_t i = 0; i < prepared.taken.size(); ++i) {
        EXPECT_EQ(script_suite::differingPixels(prepared.taken[i], prepared.expected[i]), 0)
            << prepared.taken[i] << " against " << prepared.expected[i];
    }
    if (HasFailure()) {
        prepared.scratch->keep();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowScripts, ::testing::ValuesIn(script_suite::scriptCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
