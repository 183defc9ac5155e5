// folio-pack's own words, as a user meets them: the top help, the version,
// and a mistaken first word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string said;  // standard output and error together
};

// A shell command line, its standard error with its output.
Outcome runShell(const std::string& line) {
    std::string command = "(" + line + ") 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string said;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.append(buffer, got);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

Outcome runPack(const std::string& arguments) {
    return runShell(std::string(FOLIO_PACK_EXECUTABLE) + " " + arguments);
}

TEST(TopLevel, HelpListsEveryCommandAndOption) {
    Outcome help = runPack("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"new DIR", "build MANIFEST|DIR [-o OUTPUT] [--no-dither] [--watch]", "stamp FILE",
          "inspect DATA [--json]", "check DATA [--json] [--strict]",
          "render DATA --page N -o FILE.png", "sheet DATA -o FILE.png", "graph DATA",
          "unpack DATA -o DIR [--plain]", "-V, --version"}) {
        EXPECT_NE(help.said.find(part), std::string::npos) << part << "\n" << help.said;
    }
    EXPECT_EQ(runPack("-h").said, help.said);
}

TEST(TopLevel, VersionAndMistakes) {
    for (const char* word : {"-V", "--version"}) {
        Outcome version = runPack(word);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.said.rfind("folio-pack ", 0), 0u) << version.said;
    }
    Outcome option = runPack("--frob");
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.said.rfind("folio-pack: unknown option --frob\n", 0), 0u) << option.said;
    Outcome command = runPack("frob");
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.said.rfind("folio-pack: unknown command \"frob\"\n", 0), 0u) << command.said;
    EXPECT_EQ(runPack("").status, 2);
    // A slip is answered with the nearest, for a command and a command's option.
    Outcome slip = runPack("biuld");
    EXPECT_EQ(slip.status, 2);
    EXPECT_EQ(slip.said.rfind("folio-pack: unknown command \"biuld\"; did you mean build?\n", 0),
              0u)
        << slip.said;
    Outcome commandOption = runPack("check --jsno book");
    EXPECT_EQ(commandOption.status, 2);
    EXPECT_EQ(commandOption.said,
              "folio-pack: unknown option --jsno; did you mean --json?\n"
              "usage: folio-pack check DATA [--json] [--strict] [--strict-notes]\n");
}

// A file-size limit is a write error: status 1, the reason, the old book kept
// (the same file, not a new one) and nothing else left beside it.
TEST(TopLevel, AFileSizeLimitIsAWriteErrorThatKeepsTheOldBook) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("folio-pack-fsize-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(runPack("new " + folder + "/book").status, 0);
    ASSERT_EQ(runPack("build " + folder + "/book").status, 0);
    struct stat before {};
    ASSERT_EQ(stat((folder + "/book/data").c_str(), &before), 0);
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(folder + "/book"),
                             std::filesystem::directory_iterator());
    };
    const auto entriesBefore = entries();

    std::string command =
        "ulimit -f 64; exec " + std::string(FOLIO_PACK_EXECUTABLE) + " build " + folder + "/book";
    Outcome failed = runShell(command);
    EXPECT_EQ(failed.status, 1) << failed.said;
    EXPECT_NE(failed.said.find("File too large"), std::string::npos) << failed.said;
    struct stat after {};
    ASSERT_EQ(stat((folder + "/book/data").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(entries(), entriesBefore);
    std::filesystem::remove_all(folder);
}

// build --watch ends at a signal that would end a process by exiting with
// 128 + its number (not by being killed), its book written whole and no
// temporary beside it.
TEST(TopLevel, BuildWatchEndsAtASignalWithItsStatus) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("folio-pack-watch-" + std::to_string(getpid()));
    const std::string said = folder + ".said";
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        std::filesystem::remove_all(folder);
        ASSERT_EQ(runPack("new " + folder).status, 0);
        std::filesystem::remove(said);  // no "wrote" of the run before
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execl(FOLIO_PACK_EXECUTABLE, FOLIO_PACK_EXECUTABLE, "build", "--watch", folder.c_str(),
                  nullptr);
            _exit(127);
        }
        // Signalled once the first build has said it wrote the book.
        ASSERT_EQ(runShell("until grep -q wrote " + said + "; do sleep 0.02; done").status, 0);
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "killed by " << sigabbrev_np(WTERMSIG(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"book.toml", "data", "pictures"}));
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(said);
}

// What a command writes on standard output must arrive: a full device or a
// closed descriptor fails the run with the reason, whichever command wrote.
TEST(TopLevel, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("folio-pack-stdout-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(runPack("new " + folder).status, 0);
    ASSERT_EQ(runPack("build " + folder).status, 0);
    const std::string book = folder + "/data";
    for (const std::string& command :
         {"graph " + book, "inspect " + book, "inspect " + book + " --json",
          "check " + book + " --json", std::string("--help")}) {
        // With the system's reason, also where the text went out in one write
        // longer than the stream's buffer (inspect --json).
        for (const auto& [output, reason] : {std::pair{"> /dev/full", "No space left on device"},
                                             std::pair{">&-", "Bad file descriptor"}}) {
            SCOPED_TRACE(command + " " + output);
            // Standard error to the pipe, standard output where told.
            Outcome run = runShell("exec 3>&1; " + std::string(FOLIO_PACK_EXECUTABLE) + " " +
                                   command + " 2>&3 " + output);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.said.find("folio-pack: cannot write standard output: " +
                                    std::string(reason) + "\n"),
                      std::string::npos)
                << run.said;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
