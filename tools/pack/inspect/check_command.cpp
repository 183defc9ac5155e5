// folio-pack check DATA [--json] [--strict]: every problem a reader would
// meet. Exit 1 when there is an error, or with --strict any finding.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_json.h"
#include "tools/pack/inspect/book_reader.h"

namespace pack {

const cli::CommandLine& checkLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "check",
        "  lists every error and warning a reader of the book would meet, then a count;\n"
        "  exit status 1 when there is an error, 0 otherwise\n",
        {{0, "json", "", "the findings as JSON (" + documentPath("inspect-json.md") + ")", ""},
         {0, "strict", "", "exit status 1 for a warning too", ""}});
    return line;
}

int checkCommand(Arguments args) {
    auto opened = inspect::openBookCommand(checkLine(), args);
    if (const int* status = std::get_if<int>(&opened)) {
        return *status;
    }
    const inspect::BookCommand& command = std::get<inspect::BookCommand>(opened);
    const inspect::BookFile& file = command.file;
    const std::string& path = command.path();
    std::vector<inspect::Finding> findings = inspect::checkBook(file, inspect::fileTimeOf(path));
    bool fails = command.words.has("strict") ? !findings.empty() : inspect::errorsAmong(findings);
    if (command.words.has("json")) {
        nlohmann::ordered_json out;
        out["schema"] = inspect::JSON_SCHEMA_VERSION;
        out["file"] = path;
        out["errors"] = std::count_if(findings.begin(), findings.end(), [](const auto& f) {
            return f.severity == inspect::Severity::error;
        });
        out["warnings"] = std::count_if(findings.begin(), findings.end(), [](const auto& f) {
            return f.severity == inspect::Severity::warning;
        });
        out["findings"] = inspect::findingsJson(findings);
        std::printf(
            "%s\n",
            out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return fails ? 1 : 0;
    }
    int errorCount = 0;
    int warningCount = 0;
    for (const inspect::Finding& f : findings) {
        (f.severity == inspect::Severity::error ? errorCount : warningCount)++;
        std::printf("%s: %s: %s [%s]\n", path.c_str(),
                    std::string(inspect::severityName(f.severity)).c_str(),
                    inspect::describe(f).c_str(), f.code.c_str());
    }
    std::printf("%s: %d error%s, %d warning%s\n", path.c_str(), errorCount,
                errorCount == 1 ? "" : "s", warningCount, warningCount == 1 ? "" : "s");
    return fails ? 1 : 0;
}

}  // namespace pack
