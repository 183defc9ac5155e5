// A build killed at any moment leaves the earlier book or the new one,
// whole, and no file of its own beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "tests/pack/pack_fixture.h"

extern char** environ;

namespace pack {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// folio-pack build MANIFEST -o OUTPUT as a child process, its output away.
pid_t startBuild(const std::string& manifest, const std::string& output) {
    std::vector<std::string> words = {FOLIO_PACK_EXECUTABLE, "build", manifest, "-o", output};
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(KilledBuild, LeavesTheOldBookOrTheNewOneAndNothingElse) {
    test::ScratchFolder dir;
    // The builds' picture cache in the test's own folder: the first builds
    // fill it, the killed ones read it, as a user's rebuilds would.
    setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    test::writeAsciiFont(dir.path());
    png::writeRgb(dir.file("p.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(1));
    png::writeRgb(dir.file("q.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(2));
    auto manifest = [&](const std::string& name, const std::string& text) {
        std::string toml = "[book]\nfont = \"test.psfu\"\n";
        int id = 0;
        for (const char* picture : {"p.png", "q.png", "p.png", "q.png"}) {
            toml += "[[page]]\nid = \"p" + std::to_string(id++) + "\"\npicture = \"" + picture +
                    "\"\ntext = \"" + text + "\"\n";
        }
        dir.write(name, toml);
    };
    manifest("old.toml", "Old");
    manifest("new.toml", "New");
    std::filesystem::create_directories(dir.file("out"));
    const std::string data = dir.file("out/data");

    // The two books a kill may leave, and how long a whole build takes here.
    auto build = [&](const std::string& toml) {
        int status = 0;
        waitpid(startBuild(dir.file(toml), data), &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << toml;
    };
    build("new.toml");
    const std::string newBook = contents(data);
    const auto started = std::chrono::steady_clock::now();
    build("old.toml");
    const auto whole = std::chrono::steady_clock::now() - started;
    const std::string oldBook = contents(data);
    ASSERT_NE(oldBook, newBook);
    const std::set<std::string> before = namesIn(dir.path() / "out");

    // Kills spread over a whole build's time, most of them near its end,
    // where the book is written, and a few past it.
    constexpr int KILLS = 24;
    int oldSeen = 0;
    int newSeen = 0;
    int temporariesLeft = 0;
    for (int k = 0; k < KILLS; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k) + " of " + std::to_string(KILLS));
        // Every kill is followed by a whole build, which also clears what a
        // kill between naming the new book and renaming it over the old one
        // has left.
        if (k > 0) {
            build("old.toml");
        }
        EXPECT_EQ(namesIn(dir.path() / "out"), before) << "a file was left beside the book";
        pid_t pid = startBuild(dir.file("new.toml"), data);
        const double share = k < 4 ? k / 4.0 : 0.8 + 0.4 * (k - 4) / (KILLS - 4);
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::microseconds>(whole * share));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string left = contents(data);
        EXPECT_TRUE(left == oldBook || left == newBook) << "a book of " << left.size() << " bytes";
        oldSeen += left == oldBook;
        newSeen += left == newBook;
        // At most the one temporary of the killed build beside the book.
        const std::set<std::string> now = namesIn(dir.path() / "out");
        std::set<std::string> extra;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::inserter(extra, extra.end()));
        EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()));
        EXPECT_LE(extra.size(), 1u) << "files were left beside the book";
        for (const std::string& name : extra) {
            EXPECT_TRUE(name.starts_with(".folio-")) << name << " was left beside the book";
        }
        temporariesLeft += static_cast<int>(extra.size());
    }
    build("old.toml");
    EXPECT_EQ(namesIn(dir.path() / "out"), before) << "a file was left beside the book";
    // Not asserted (timing decides it), but said: which books the kills left.
    std::printf("kills left the old book %d times, the new one %d times, a temporary %d times\n",
                oldSeen, newSeen, temporariesLeft);
}

}  // namespace
}  // namespace pack
