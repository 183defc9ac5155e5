// An idle viewer wakes only the machine's processor on a tick: the host's
// own threads sleep until they have work (a key, a signal, the end).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"

namespace {

// Voluntary context switches (each one a sleep) of every thread, by name; the
// process's first thread as "main" (a sanitizer's own threads share its name).
std::map<std::string, long> sleepsPerThread(pid_t pid) {
    std::map<std::string, long> sleeps;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (task.path().filename() == std::to_string(pid)) {
            name = "main";
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                sleeps[name] += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return sleeps;
}

TEST(IdleWakeups, OnlyTheProcessorWakesOnTicks) {
    constexpr int TICKS = 32;
    test_support::ScratchFolder workScratch("idle-wakeups");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::string trace = work + "/trace";
    folio_process::Child child({"--headless", "--trace", trace, work}, work);
    // The main loop asks for the keyboard status once a tick on the real clock.
    ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B", 2));
    std::map<std::string, long> before = sleepsPerThread(child.pid());
    ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B", 2 + TICKS));
    std::map<std::string, long> after = sleepsPerThread(child.pid());
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait().status, 128 + SIGTERM);

    ASSERT_TRUE(after.count("processor") && after.count("end-supervisor") && after.count("main"));
    EXPECT_GE(after["processor"] - before["processor"], TICKS / 2) << "the processor idles";
    // The trace writer has work on every tick; the others have none.
    for (const char* idle : {"main", "end-supervisor"}) {
        EXPECT_LE(after[idle] - before[idle], 1) << idle << " woke during " << TICKS << " ticks";
    }
}

}  // namespace
