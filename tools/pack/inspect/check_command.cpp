// folio-pack check DATA [--json] [--strict] [--strict-notes]: every problem a
// reader would meet. Exit 1 when there is an error, with --strict a warning
// too, with --strict-notes any finding.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/output/standard_streams.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_json.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/viewer_pages.h"

namespace pack {

// The command line is built on the first call and kept in a static, so each later call hands back
// a reference to the same object.
const cli::CommandLine& checkLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "check",
        "  lists every error, warning and note a reader of the book would meet, then a\n"
        "  count; clicks are followed as the viewer follows them, held presses too,\n"
        "  and the text is measured against the picture as the viewer draws the page;\n"
        "  exit status 1 when there is an error, 0 otherwise\n",
        {{0, "json", "", "the findings as JSON (" + documentPath("inspect-json.md") + ")", ""},
         {0, "strict", "", "exit status 1 for a warning too", ""},
         {0, "strict-notes", "", "exit status 1 for a warning or a note", ""}});
    return line;
}

int checkCommand(Arguments args) {
    // The result holds either an exit status, when the run is over before there is a book to
    // check, or the opened command; the status is passed on unchanged.
    auto opened = inspect::openBookCommand(checkLine(), args);
    if (const int* status = std::get_if<int>(&opened)) {
        return *status;
    }
    // These three refer into `opened`, which has to stay alive and unmoved until the function
    // returns.
    const inspect::BookCommand& command = std::get<inspect::BookCommand>(opened);
    const inspect::BookFile& file = command.file;
    const std::string& path = command.path();
    // The viewer draws the pages for what depends on their looks; a book it
    // cannot open has said why among the findings already.
    std::unique_ptr<inspect::ViewerPages> viewer;
    // The viewer pointer stays null when the file does not open or the constructor throws. The
    // exception ends here so that checkBook still runs and its findings are still printed.
    if (file.opens) {
        try {
            viewer = std::make_unique<inspect::ViewerPages>(path);
        } catch (const std::exception&) {
            viewer.reset();
        }
    }
    std::vector<inspect::Finding> findings =
        inspect::checkBook(file, inspect::fileTimeOf(path), viewer.get());
    // Captures findings by reference and goes through the whole list once per severity.
    auto count = [&](inspect::Severity severity) {
        return std::count_if(findings.begin(), findings.end(),
                             [&](const inspect::Finding& f) { return f.severity == severity; });
    };
    const auto errorCount = count(inspect::Severity::error);
    const auto warningCount = count(inspect::Severity::warning);
    const auto noteCount = count(inspect::Severity::note);
    // An error fails the run with or without options. With no errors, no warnings and two notes,
    // --strict gives 0 and --strict-notes gives 1; with one warning, either option gives 1.
    bool fails = errorCount > 0 || (command.words.has("strict") && warningCount > 0) ||
                 (command.words.has("strict-notes") && warningCount + noteCount > 0);
    if (command.words.has("json")) {
        nlohmann::ordered_json out;
        out["schema"] = inspect::JSON_SCHEMA_VERSION;
        out["file"] = path;
        out["errors"] = errorCount;
        out["warnings"] = warningCount;
        out["notes"] = noteCount;
        out["findings"] = inspect::findingsJson(findings);
        // With the replace handler, bytes that are not valid UTF-8, in a path for example, come
        // out as replacement characters; the default handler would make dump throw.
        output::writeStandardOutput(
            out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        // Returning here keeps the plain text lines out of the output, so that what was written
        // parses as one JSON document. The exit status follows the same rule as in text mode.
        return fails ? 1 : 0;
    }
    for (const inspect::Finding& f : findings) {
        // The temporary strings live until the printf call ends, which keeps the c_str() pointers
        // valid.
        std::printf("%s: %s: %s [%s]\n", path.c_str(),
                    std::string(inspect::severityName(f.severity)).c_str(),
                    inspect::describe(f).c_str(), f.code.c_str());
    }
    std::printf("%s: %s, %s, %s\n", path.c_str(), pack::counted(errorCount, "error").c_str(),
                pack::counted(warningCount, "warning").c_str(),
                pack::counted(noteCount, "note").c_str());
    return fails ? 1 : 0;
}

}  // namespace pack
