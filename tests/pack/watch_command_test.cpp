// folio-pack build --watch as a user runs it, a child process: each save
// builds again, and a note about a picture is said once a session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/pack/pack_fixture.h"

// Runs the real folio-pack in watch mode as a child process and counts what it prints over three
// builds of one book. The child's two output streams go to files in the scratch folder, which the
// test polls while it rewrites the manifest. Each save waits for the build before it, since two
// quick saves could end up in a single build. Standard error is judged only after the child has
// been ended and waited for, so nothing can still be added to it.
extern char** environ;

namespace pack {
namespace {

// A file that cannot be opened reads as an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(WatchCommand, SaysAPicturesNoteOnceASession) {
    test::ScratchFolder dir;
    test::writeAsciiFont(dir.path());
    // Half the picture see-through: the build notes it.
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> rgb = test::busyRgb(1);
    // p % SCREEN_WIDTH is the pixel's column, so columns 0 to 319 get alpha 0 and the others 255.
    for (size_t p = 0; p < rgb.size() / 3; ++p)
        rgba.insert(rgba.end(), {rgb[p * 3], rgb[p * 3 + 1], rgb[p * 3 + 2],
                                 static_cast<uint8_t>(p % SCREEN_WIDTH < 320 ? 0 : 255)});
    std::vector<uint8_t> bytes = png::encodeRgba(SCREEN_WIDTH, SCREEN_HEIGHT, rgba, "seen-through");
    std::ofstream(dir.file("p.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto manifest = [&](const std::string& text) {
        dir.write("book.toml",
                  "[book]\nfont = \"test.psfu\"\n[[page]]\nid = \"a\"\npicture = "
                  "\"p.png\"\ntext = \"" +
                      text + "\"\n");
    };
    manifest("First");
    // Set before the spawn, because the child takes its environment from environ at that moment.
    setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);

    std::vector<std::string> words = {FOLIO_PACK_EXECUTABLE, "build", "--watch", dir.path()};
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must stay unchanged until the spawn.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Waits until the watch has said it wrote n books (a generous bound, so
    // that a lost save fails rather than hangs).
    auto builds = [&](size_t n) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count(contents(out), "wrote ") < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    // Not fatal on purpose: a timeout must still reach the kill and waitpid below, or the child
    // would go on running.
    EXPECT_TRUE(builds(1));
    manifest("Second");
    EXPECT_TRUE(builds(2));
    manifest("Third");
    EXPECT_TRUE(builds(3));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    unsetenv("XDG_CACHE_HOME");

    const std::string said = contents(err);
    EXPECT_EQ(count(said, "the picture has transparent pixels"), 1u) << said;
    EXPECT_EQ(said.rfind("folio-pack: note: " + dir.file("book.toml") + ":5: ", 0), 0u) << said;
    EXPECT_EQ(count(said, "folio-pack: "), 1u) << said;  // nothing else
}

}  // namespace
}  // namespace pack
