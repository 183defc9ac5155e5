/*
 * Starts a program with its output sent to files, then turns its end and those files into a
 * Result. A Child owns one process: wait and ended both reap it through resultOf, which clears the
 * pid so that the destructor kills only a child that nobody has collected. The free functions read
 * files, poll a growing trace, and count a live process's sleeps from /proc.
 */
#include "folio_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace folio_process {

Child::Child(const std::vector<std::string>& args, const std::string& workFolder,
             const std::string& executable)
    : outPath_(workFolder + "/stdout"), errPath_(workFolder + "/stderr") {
    // posix_spawn wants writable, null-terminated char pointers, so they point into local copies
    // that must stay unchanged until the spawn. The program's path goes first, as argv[0].
    std::vector<char*> argv;
    std::string program = executable;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes: the child can't block on a full pipe while nobody reads. O_TRUNC
    // clears what an earlier run left in the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child starts with no signal blocked, whatever this test process blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the signal mask set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    int error = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Child::signal(int number) const {
    kill(pid_, number);
}

Result Child::wait(int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Time is up: the second waitpid blocks until the killed child is reaped, but done
            // stays 0, which tells resultOf not to report an exit status.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return resultOf(done, status);
}

std::optional<Result> Child::ended() {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) {
        return std::nullopt;
    }
    return resultOf(done, status);
}

Result Child::resultOf(pid_t done, int status) {
    Result result;
    // The child is reaped and its pid may be reused, so the destructor must not signal it.
    pid_ = -1;
    // After a timeout done is 0, so even a child that exited with 0 just before the kill keeps
    // status -1.
    if (done > 0 && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = readFile(outPath_);
    result.err = readFile(errPath_);
    return result;
}

Result run(const std::vector<std::string>& args, const std::string& workFolder,
           const std::string& program) {
    Child child(args, workFolder, program);
    return child.wait();
}

std::string readFile(const std::string& path) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool waitForLine(const std::string& path, const std::string& prefix, int count,
                 int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int found = 0;
        // Each round rereads the whole file, so count is the total of matching lines, not of new
        // ones.
        for (const std::string& line : readLines(path)) {
            found += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        if (found >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::map<std::string, long> sleepsPerThread(pid_t pid) {
    std::map<std::string, long> sleeps;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        // The first thread's id equals the process id, whatever name it bears.
        if (task.path().filename() == std::to_string(pid)) {
            name = "main";
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                // Threads that share a name are summed. "voluntary_ctxt_switches:" followed by a
                // tab and 12 adds 12, as stol skips the tab; the nonvoluntary line fails the
                // prefix test.
                sleeps[name] += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return sleeps;
}

}  // namespace folio_process
