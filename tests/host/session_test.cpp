// Every start of the viewer through a session begins on cleared data, as a
// program freshly loaded by DOS does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "content/page_model.h"
#include "host/session.h"
#include "platform/key_codes.h"
#include "pointer/pointer_state.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(Session, StartsTheViewerOnClearedData) {
    test_support::ScratchFolder scratch("session");
    const std::string folder = scratch.string();
    host::Options options;
    options.book = folder;  // no "data": the viewer ends at its file test
    options.headless = true;
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.directory = folder;
    settings.standardOutputFd = -1;
    host::Session session(options, settings, std::nullopt);

    // What a previous run left behind.
    std::memset(&palette, 0x2A, sizeof palette);
    hotspotCount = 3;
    pointerState.holdOffTicks = 9;

    session.startViewer();
    EXPECT_EQ(session.finishRun(), 255);

    EXPECT_EQ(palette.entries[0][0], 0);
    EXPECT_EQ(palette.entries[255][2], 0);
    EXPECT_EQ(hotspotCount, 0);
    EXPECT_EQ(pointerState.holdOffTicks, 0);
}

// A signal that came before the session had its first machine (while folio
// read its command line, say) is not lost: the end key waits in that
// machine's buffer for the viewer.
TEST(Session, ASignalBeforeTheFirstMachineEndsTheFirstRun) {
    char pattern[] = "/tmp/folio-session-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    host::Options options;
    options.book = folder;
    options.headless = true;
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.directory = folder;
    settings.standardOutputFd = -1;
    host::blockTerminationSignals();
    kill(getpid(), SIGTERM);  // pending until the supervisor takes it
    host::Session session(options, settings, std::nullopt);
    // The supervisor notes the signal, then enters the key: wait for both.
    for (int waited = 0;
         (session.endSignal() == 0 || session.machine().keysInBuffer().empty()) && waited < 10000;
         ++waited) {
        usleep(1000);
    }
    EXPECT_EQ(session.endSignal(), SIGTERM);
    EXPECT_EQ(session.machine().keysInBuffer(), std::vector<uint16_t>{platform::ESCAPE_KEY});
    std::filesystem::remove_all(folder);
}

}  // namespace
