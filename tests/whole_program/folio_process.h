// Runs the folio executable as a child process and collects what it leaves:
// its exit status, standard output and standard error.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folio_process {

struct Result {
    int status = -1;  // the exit status; -1 when it did not exit normally
    int signal = 0;   // the signal that ended it instead
    std::string out;
    std::string err;
};

class Child {
  public:
    // Starts folio (or another copy of it) with args; its output goes to
    // files in workFolder.
    Child(const std::vector<std::string>& args, const std::string& workFolder,
          const std::string& program = FOLIO_EXECUTABLE);
    ~Child();

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Waits for its end (at most timeoutSeconds, then kills it and fails).
    Result wait(int timeoutSeconds = 30);
    // Its end, if it has come; nullopt while it runs.
    std::optional<Result> ended();

  private:
    Result resultOf(pid_t done, int status);

    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};

// Starts folio, waits for its end.
Result run(const std::vector<std::string>& args, const std::string& workFolder,
           const std::string& program = FOLIO_EXECUTABLE);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// Blocks until the file has a line starting with prefix (true), or the time
// is up (false). For waiting on a trace without sleeping a fixed time.
bool waitForLine(const std::string& path, const std::string& prefix, int count = 1,
                 int timeoutSeconds = 30);

// Voluntary context switches (each one a sleep) of every thread of a
// process, by name; its first thread as "main" (a sanitizer's own threads
// share its name).
std::map<std::string, long> sleepsPerThread(pid_t pid);

}  // namespace folio_process
