// folio-pack's own words, as a user meets them: the top help, the version,
// and a mistaken first word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string said;  // standard output and error together
};

Outcome runPack(const std::string& arguments) {
    std::string command = std::string(FOLIO_PACK_EXECUTABLE) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string said;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.append(buffer, got);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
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

}  // namespace
