// A program's or a command's command line as a table: its options, its
// operands and its help. CLI11 reads the words against the table; the help
// is printed from it, and the tests hold the bash completions and the manual
// pages against it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace cli {

struct Option {
    char shortName = 0;     // 'o' for -o; 0 for none
    std::string longName;   // "output" for --output
    std::string value;      // what it takes, as the help names it ("FILE.png"); empty: a flag
    std::string help;       // one line or several, '\n' between them
    std::string needs;      // what a missing value is said to need: "a file"
    bool required = false;  // bare in the usage line, else in brackets
    bool once = false;      // given twice is a mistake; otherwise the last one counts
};

struct CommandLine {
    std::string program;   // "folio", "folio-pack build"
    std::string operands;  // as the usage line shows them: "DATA", "[BOOK]"
    size_t minOperands = 0;
    size_t maxOperands = 0;
    std::string missingOperand;  // said when there are fewer than minOperands
    std::string extraOperand;    // said, with the first extra word, when there are more
    std::string operandHelp;     // when set, the help explains the operands first
    std::string summary;         // the lines under the usage line; each starts with two spaces
    std::vector<Option> options;
    bool version = false;        // -V, --version: the program's version
    bool optionsInUsage = true;  // false: "[OPTIONS]" stands for them on the usage line
    std::string epilogue;        // after the options
};

// What a line held, options by their long name.
struct Words {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool has(const std::string& longName) const { return flags.count(longName) > 0; }
    std::optional<std::string> value(const std::string& longName) const;
};
struct Help {};
struct Version {};
struct Mistake {
    std::string message;
};
using Parsed = std::variant<Words, Help, Version, Mistake>;

// Reads args (after the program's or the command's name). -h or --help
// anywhere asks for the help, whatever else is wrong.
Parsed parse(const CommandLine& line, std::span<const std::string> args);

// "-o" for an option with a short form, else "--output".
std::string shownName(const Option& option);
// Every name the line accepts, -h and --help (and -V, --version) included.
std::vector<std::string> optionNames(const CommandLine& line);
// "usage: folio-pack build MANIFEST|DIR [-o OUTPUT] [--no-dither] [--watch]"
std::string usageLine(const CommandLine& line);
// The part of the usage line after "usage: " and the program's first word.
std::string synopsis(const CommandLine& line);
// The usage line, the summary, the operands and options one a row, the
// epilogue: the same layout for every program and command.
std::string helpText(const CommandLine& line);

// Lays out rows of a name and its text, the texts lined up in one column.
std::string table(const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace cli
