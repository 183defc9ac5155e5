// folio-pack: makes, checks and draws books.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/command_line.h"
#include "tools/cli/nearest_name.h"
#include "tools/output/standard_streams.h"
#include "tools/pack/commands.h"

namespace {

std::string usage() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const pack::Command& command : pack::commands()) {
        rows.emplace_back(cli::synopsis(command.line()), command.brief);
    }
    rows.emplace_back("-h, --help", "this help; COMMAND --help says more");
    rows.emplace_back("-V, --version", "the version");
    std::vector<std::pair<std::string, std::string>> statuses;
    for (const pack::ExitStatus& status : pack::exitStatuses()) {
        statuses.emplace_back(std::to_string(status.code), status.meaning);
    }
    return "usage: folio-pack COMMAND ...\n" + cli::table(rows) + "\nExit status:\n" +
           cli::table(statuses);
}

// The command the arguments name; its exit status.
int runPack(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, the error it is: the
    // command says so and the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        std::fputs(usage().c_str(), stderr);
        return pack::USAGE_STATUS;
    }
    std::string_view word = argv[1];
    if (word == "--help" || word == "-h" || word == "help") {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (word == "--version" || word == "-V") {
        std::puts("folio-pack " FOLIO_VERSION);
        return 0;
    }
    std::vector<std::string> names;
    for (const pack::Command& command : pack::commands()) {
        if (command.name == word) {
            return command.run(pack::Arguments(argv + 2, static_cast<size_t>(argc - 2)));
        }
        names.push_back(command.name);
    }
    // In the viewer's words: an option bare, a command's name quoted.
    if (word.starts_with("-")) {
        std::fprintf(stderr, "folio-pack: unknown option %s%s\n%s", argv[1],
                     cli::didYouMean(word, {"-h", "--help", "-V", "--version"}).c_str(),
                     usage().c_str());
    } else {
        std::fprintf(stderr, "folio-pack: unknown command \"%s\"%s\n%s", argv[1],
                     cli::didYouMean(word, names).c_str(), usage().c_str());
    }
    return pack::USAGE_STATUS;
}

}  // namespace

int main(int argc, char** argv) {
    return output::finishStandardStreams("folio-pack", runPack(argc, argv));
}
