/*
 * Holds the tables of commands and exit statuses, and the steps that commands share: reading their
 * arguments and finding a document. The tables are handed out as spans over constant arrays, so
 * they stay valid for the whole run. Argument reading gives back either the parsed words or a
 * status to end with, and has already printed whatever goes with that status.
 */
#include "tools/pack/commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pack {

namespace {

constexpr Command COMMANDS[] = {
    {"new", "start a book: a manifest and pictures", newCommand, newLine},
    {"build", "make a book file from a manifest", buildCommand, buildLine},
    {"stamp", "give a book file the viewer's time stamp", stampCommand, stampLine},
    {"inspect", "show what a book holds", inspectCommand, inspectLine},
    {"check", "find what a reader would meet", checkCommand, checkLine},
    {"render", "draw a page as the viewer shows it", renderCommand, renderLine},
    {"sheet", "draw all pages small on one picture", sheetCommand, sheetLine},
    {"graph", "the pages and their links, as Graphviz DOT", graphCommand, graphLine},
    {"unpack", "take a book apart into a manifest", unpackCommand, unpackLine},
    {"web", "the book in one web page that runs the viewer", webCommand, webLine},
};

constexpr ExitStatus EXIT_STATUSES[] = {
    {DONE_STATUS, "done"},
    {FAULT_STATUS,
     "a fault in the input or in writing the output; for check, an error in "
     "the book"},
    {USAGE_STATUS, "a mistake on the command line"},
};

}  // namespace

std::span<const Command> commands() {
    return COMMANDS;
}

std::span<const ExitStatus> exitStatuses() {
    return EXIT_STATUSES;
}

std::variant<cli::Words, int> readArguments(const cli::CommandLine& line, Arguments args) {
    std::vector<std::string> words(args.begin(), args.end());
    cli::Parsed parsed = cli::parse(line, words);
    if (std::holds_alternative<cli::Help>(parsed)) {
        std::fputs(cli::helpText(line).c_str(), stdout);
        return DONE_STATUS;
    }
    // The mistake is pointed to inside parsed, so parsed must stay untouched until the message is
    // out.
    if (const auto* mistake = std::get_if<cli::Mistake>(&parsed)) {
        std::fprintf(stderr, "folio-pack: %s\n%s\n", mistake->message.c_str(),
                     cli::usageLine(line).c_str());
        return USAGE_STATUS;
    }
    // Neither help nor a mistake is left here, so the words can be moved out of the local result.
    return std::get<cli::Words>(std::move(parsed));
}

std::string documentPath(const char* name) {
    std::error_code error;
    // This link names the running binary itself, so the search does not depend on the current
    // folder or on PATH.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // The ".." parts are folded by text alone, without looking at the disk.
        const std::filesystem::path installed =
            (self.parent_path() / FOLIO_DOC_FROM_BIN / name).lexically_normal();
        if (std::filesystem::is_regular_file(installed, error)) {
            return installed.string();
        }
    }
    // The fallback path is returned without a test that the file exists, so opening it can still
    // fail.
    return (std::filesystem::path(FOLIO_SOURCE_DOCS) / name).string();
}

}  // namespace pack
