// A trace that cannot be written ends the viewer through its own shutdown
// with status 1 and says why; the trace never takes the standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs folio with what prepare does to the child just before exec (only
// async-signal-safe calls there) and what whileRunning does to it once
// started; the exit status, -1 when it did not exit.
int runPrepared(const std::vector<std::string>& args, const std::function<void()>& prepare,
                const std::function<void(pid_t)>& whileRunning = {}) {
    std::vector<std::string> copies = args;
    std::string program = FOLIO_EXECUTABLE;
    std::vector<char*> argv = {program.data()};
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prepare();
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (whileRunning) {
        whileRunning(pid);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "folio did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void redirect(int fd, const char* path, int flags) {
    int opened = open(path, flags, 0644);
    dup2(opened, fd);
    close(opened);
}

class WriteFault : public ::testing::Test {
  protected:
    void SetUp() override {
        test_books::writeBook(work_, test_books::twoPageBook());
        err_ = work_ + "/stderr";
    }
    test_support::ScratchFolder scratch_{"write-fault"};
    std::string work_ = scratch_.string();
    std::string err_;
};

// On the real clock, with the pointer moving (a viewer at rest writes no
// lines), for far longer than the failure takes to end the run.
TEST_F(WriteFault, AFullTraceFileEndsTheRunWithStatus1) {
    const std::string trace = work_ + "/trace";
    const std::string script = work_ + "/moving.script";
    {
        std::ofstream moves(script);
        for (int i = 0; i < 150; ++i) {
            moves << "move " << 10 + i % 50 << " 10\nwait 4\n";
        }
    }
    int status = runPrepared(
        {"--headless", "--script", script, "--trace", trace, work_},
        [&] {
            // SIGXFSZ as it comes: folio takes a write past the limit as the
            // write error it is, not as the end of the process.
            redirect(STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
            signal(SIGXFSZ, SIG_DFL);
        },
        [&](pid_t pid) {
            // Once the viewer runs, its file system is full: the next
            // lines cannot be written.
            ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B"));
            const auto size = static_cast<rlim_t>(std::filesystem::file_size(trace));
            const rlimit full{size, size};
            ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
        });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(folio_process::readFile(err_),
              "folio: cannot write the trace to " + trace + ": File too large\n");
}

TEST_F(WriteFault, ATraceOnAFullStandardErrorEndsTheRunWithStatus1) {
    int status = runPrepared({"--headless", "--trace", "-", work_},
                             [&] { redirect(STDERR_FILENO, "/dev/full", O_WRONLY); });
    EXPECT_EQ(status, 1);
}

// folio --trace - BOOK 2>&1 | head -1: the reader goes away after one line.
TEST_F(WriteFault, AClosedTracePipeIsAWriteFailureNotASignal) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t reader = fork();
    if (reader == 0) {
        close(pipeFds[1]);
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        }
        _exit(0);
    }
    close(pipeFds[0]);
    int status = runPrepared({"--headless", "--trace", "-", work_}, [&] {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[1]);
    });
    close(pipeFds[1]);
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(status, 1);
}

// With standard output closed, the viewer's message has nowhere to go; it
// must not become a line of the trace file.
TEST_F(WriteFault, TheTraceNeverTakesAStandardStream) {
    test_books::writeStampedStub(work_, 12345);
    const std::string trace = work_ + "/trace";
    int status = runPrepared({"--headless", "--trace", trace, work_}, [&] {
        close(STDOUT_FILENO);
        redirect(STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(status, 255);
    std::vector<std::string> lines = folio_process::readLines(trace);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with("DOS ") || line.starts_with("INT ") ||
                    line.starts_with("OUT ") || line.starts_with("IN "))
            << "not a trace line: \"" << line << "\"";
    }
    EXPECT_EQ(lines.back(), "DOS 4C FF");
}

}  // namespace
