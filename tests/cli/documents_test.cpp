// The bash completions and the manual pages say what the programs accept and
// do: held against the parsers' own tables, the exit statuses the programs
// list and the limits they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/exit_status.h"
#include "host/options.h"
#include "tools/cli/command_line.h"
#include "tools/pack/build/text_encoder.h"
#include "tools/pack/commands.h"
#include "tools/screen/snapshot.h"

namespace {

using Names = std::set<std::string>;

// A file that cannot be opened is recorded as a failure without ending the test; the caller then
// gets an empty text.
std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(FOLIO_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at any white space, line ends included. The result is a set, so order and repeats play no
// part in the comparisons.
Names words(const std::string& text) {
    Names out;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        out.insert(word);
    }
    return out;
}

// The words of NAME="..." in a bash script (the value may span lines).
Names assigned(const std::string& script, const std::string& name) {
    // The opening quote is part of the search, so a mere mention of the name does not match. The
    // name may also be a bracketed array key, as in [build]="...".
    const std::string opening = name + "=\"";
    size_t start = script.find(opening);
    EXPECT_NE(start, std::string::npos) << name;
    if (start == std::string::npos) {
        return {};
    }
    start += opening.size();
    // The value runs up to the next double quote, so it must not contain one itself.
    return words(script.substr(start, script.find('"', start) - start));
}

// Includes -h and --help, which optionNames adds by itself; callers take them out where the
// document lists them elsewhere.
Names tableNames(const cli::CommandLine& line) {
    std::vector<std::string> names = cli::optionNames(line);
    return Names(names.begin(), names.end());
}

// Works on its own copy, and erasing a name that is not there does nothing.
Names without(Names names, const Names& taken) {
    for (const std::string& name : taken) {
        names.erase(name);
    }
    return names;
}

const Names HELP = {"-h", "--help"};

// A manual page's text from the heading that starts it to the next one of
// the same level or above ("# " for a section, "## " for a subsection).
std::string section(const std::string& page, const std::string& heading) {
    // The line ends on both sides make the heading match a whole line only: "# OPTIONS" is not
    // found inside "## OPTIONS" or at the start of a longer heading.
    size_t start = page.find("\n" + heading + "\n");
    EXPECT_NE(start, std::string::npos) << heading;
    // The 2 counts the line ends around the heading, so the text starts on the line after it.
    start += heading.size() + 2;
    // The space after the mark keeps "\n# " from matching a "## " heading, so a section includes
    // its subsections.
    size_t end = page.find("\n# ", start);
    if (heading.starts_with("## ")) {
        // A missing heading gives npos, the largest value, so the minimum picks whichever heading
        // does follow.
        end = std::min(end, page.find("\n## ", start));
    }
    return page.substr(start, end == std::string::npos ? end : end - start);
}

// The words a manual page's text sets in bold (*word*) that keep allowed.
Names bold(const std::string& text, bool (*allowed)(const std::string&)) {
    Names out;
    for (size_t start = text.find('*'); start != std::string::npos;) {
        size_t end = text.find('*', start + 1);
        if (end == std::string::npos) {
            break;
        }
        std::string word = text.substr(start + 1, end - start - 1);
        if (allowed(word)) {
            out.insert(word);
            start = text.find('*', end + 1);
        } else {
            // The closing star of a refused word may open the next one, so it is tried again. In
            // "2 * 3, *-h*" the first pair encloses " 3, ", which is refused; starting again from
            // its second star finds -h.
            start = end;
        }
    }
    return out;
}

// An option's name: -o, --name.
bool isOptionName(const std::string& word) {
    // Counts the leading dashes: 1 for -o, 2 for --name, 0 for a plain word. A word of dashes
    // alone gives npos and is refused before word[dashes] is read.
    size_t dashes = word.find_first_not_of('-');
    return (dashes == 1 || dashes == 2) && std::isalpha(static_cast<unsigned char>(word[dashes])) &&
           std::all_of(word.begin() + static_cast<long>(dashes), word.end(), [](char c) {
               return std::islower(static_cast<unsigned char>(c)) || c == '-' ||
                      std::isupper(static_cast<unsigned char>(c));
           });
}

bool isNumber(const std::string& word) {
    // all_of is true for an empty range, so the empty word needs its own test; std::stoi would
    // throw on it in boldNumbers.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

Names boldOptions(const std::string& text) {
    return bold(text, isOptionName);
}

std::set<int> boldNumbers(const std::string& text) {
    std::set<int> out;
    for (const std::string& number : bold(text, isNumber)) {
        out.insert(std::stoi(number));
    }
    return out;
}

// Runs of spaces, tabs and line ends as one space, as the page is read.
std::string flowed(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c));
        // A space is added only if the text so far does not end in one, so "at most\n  40" becomes
        // "at most 40" and a phrase is found wherever the source breaks its lines.
        if (!space || out.empty() || out.back() != ' ') {
            out += space ? ' ' : c;
        }
    }
    return out;
}

TEST(Completion, OffersEveryOptionOfTheTables) {
    // Set equality works both ways: an option the completion lacks fails, and so does one it
    // offers that the parser does not know.
    EXPECT_EQ(assigned(sourceFile("packaging/completions/folio"), "_folio_options"),
              tableNames(host::commandLine()));

    const std::string script = sourceFile("packaging/completions/folio-pack");
    Names commandNames;
    for (const pack::Command& command : pack::commands()) {
        commandNames.insert(command.name);
        // Every command's -h and --help are offered by the function itself.
        std::string entry(1, '[');
        // Builds the key the script uses for the command's options, such as [build] for a command
        // named build.
        entry.append(command.name).push_back(']');
        EXPECT_EQ(assigned(script, entry), without(tableNames(command.line()), HELP))
            << command.name;
    }
    EXPECT_EQ(assigned(script, "_folio_pack_commands"), commandNames);
}

TEST(ManualPages, NameEveryOptionOfTheTablesAndNoOther) {
    const std::string folio = sourceFile("docs/man/folio.1.scd");
    EXPECT_EQ(boldOptions(section(folio, "# OPTIONS")), tableNames(host::commandLine()));

    const std::string pack = sourceFile("docs/man/folio-pack.1.scd");
    // These names are written out here, not taken from a table, so a new option of the program
    // itself has to be added to this line too.
    EXPECT_EQ(boldOptions(section(pack, "# OPTIONS")), (Names{"-h", "--help", "-V", "--version"}));
    for (const pack::Command& command : pack::commands()) {
        // Each command has its own subsection, headed by its name.
        EXPECT_EQ(boldOptions(section(pack, "## " + std::string(command.name))),
                  without(tableNames(command.line()), HELP))
            << command.name;
    }
}

TEST(ManualPages, StateTheProgramsExitStatusesAndLimits) {
    const std::string folio = sourceFile("docs/man/folio.1.scd");
    std::set<int> folioStatuses;
    for (const host::ExitStatus& status : host::EXIT_STATUSES) {
        folioStatuses.insert(status.code);
    }
    EXPECT_EQ(boldNumbers(section(folio, "# EXIT STATUS")), folioStatuses);
    // The format name must stand in the section word for word, apart from line breaks.
    EXPECT_NE(flowed(section(folio, "# INPUT SCRIPTS")).find(screen::SNAPSHOT_FORMAT),
              std::string::npos);

    const std::string pack = sourceFile("docs/man/folio-pack.1.scd");
    std::set<int> packStatuses;
    for (const pack::ExitStatus& status : pack::exitStatuses()) {
        packStatuses.insert(status.code);
    }
    EXPECT_EQ(boldNumbers(section(pack, "# EXIT STATUS")), packStatuses);
    // The number comes from the constant, so changing the limit without changing the page fails
    // here.
    EXPECT_NE(
        flowed(section(pack, "# MANIFEST"))
            .find("*label*: at most " + std::to_string(pack::MAX_LABEL_ON_SCREEN) + " characters"),
        std::string::npos);
}

}  // namespace
