// folio-pack: makes, checks and draws books.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/output/standard_streams.h"
#include "tools/pack/commands.h"

namespace {

constexpr const char USAGE[] =
    "usage: folio-pack COMMAND ...\n"
    "  new DIR                                 start a book: a manifest and pictures\n"
    "  build MANIFEST|DIR [-o OUTPUT] [--no-dither] [--watch]\n"
    "                                          make a book file from a manifest\n"
    "  stamp FILE                              give a book file the viewer's time stamp\n"
    "  inspect DATA [--json]                   show what a book holds\n"
    "  check DATA [--json] [--strict]          find what a reader would meet\n"
    "  render DATA --page N -o FILE.png        draw a page as the viewer shows it\n"
    "  sheet DATA -o FILE.png                  draw all pages small on one picture\n"
    "  graph DATA                              the pages and their links, as Graphviz DOT\n"
    "  unpack DATA -o DIR [--plain]            take a book apart into a manifest\n"
    "  web DATA -o FILE.html [--title TITLE] [--description TEXT] [--as-is]\n"
    "                                          the book in one web page that runs the viewer\n"
    "  -h, --help                              this help; COMMAND --help says more\n"
    "  -V, --version                           the version\n";

struct Command {
    std::string_view name;
    int (*run)(pack::Arguments);
};

constexpr Command COMMANDS[] = {
    {"new", pack::newCommand},       {"build", pack::buildCommand},
    {"stamp", pack::stampCommand},   {"inspect", pack::inspectCommand},
    {"check", pack::checkCommand},   {"render", pack::renderCommand},
    {"sheet", pack::sheetCommand},   {"graph", pack::graphCommand},
    {"unpack", pack::unpackCommand}, {"web", pack::webCommand},
};

// The command the arguments name; its exit status.
int runPack(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, the error it is: the
    // command says so and the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::string_view word = argv[1];
    if (word == "--help" || word == "-h" || word == "help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (word == "--version" || word == "-V") {
        std::puts("folio-pack " FOLIO_VERSION);
        return 0;
    }
    for (const Command& command : COMMANDS) {
        if (command.name == word) {
            return command.run(pack::Arguments(argv + 2, static_cast<size_t>(argc - 2)));
        }
    }
    // In the viewer's words: an option bare, a command's name quoted.
    if (word.starts_with("-"))
        std::fprintf(stderr, "folio-pack: unknown option %s\n%s", argv[1], USAGE);
    else
        std::fprintf(stderr, "folio-pack: unknown command \"%s\"\n%s", argv[1], USAGE);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    return output::finishStandardStreams("folio-pack", runPack(argc, argv));
}
