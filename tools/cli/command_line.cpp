/*
 * Turns a CommandLine table into both a reading of the words typed and the text of the help.
 * Parsing sets up a fresh CLI11 app from the table on each call, lets it split the words into
 * options and operands, then applies the table's own rules and hands back a Words, Help, Version
 * or Mistake. The usage line, the help's rows and the list of known names come from the same
 * table.
 */
#include "tools/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>

#include "tools/cli/nearest_name.h"
#include "tools/input/quoted.h"

namespace cli {

namespace {

// Names up to this wide keep their text on their own row.
constexpr size_t WIDEST_NAME = 24;
constexpr size_t INDENT = 2;
constexpr size_t GAP = 3;

// The ending by which parse() recognises CLI11's message for a flag given a value; it has to match
// the library's text exactly, or that message is passed on unchanged.
const char FLAG_OVERRIDE[] = " was given a disallowed flag override";

std::string longForm(const Option& option) {
    return "--" + option.longName;
}

std::string cliNames(const Option& option) {
    std::string names = longForm(option);
    if (option.shortName != 0) {
        names = std::string("-") + option.shortName + "," + names;
    }
    return names;
}

// "-o, --output OUTPUT" as the help's rows name an option.
std::string rowName(const Option& option) {
    std::string name = longForm(option);
    if (option.shortName != 0) {
        name = std::string("-") + option.shortName + ", " + name;
    }
    return option.value.empty() ? name : name + " " + option.value;
}

// The suggestion is sought for the part before '=', so "--outptu=x" is compared as "--outptu",
// while the message repeats the whole word, escaped and cut to the limit.
Mistake unknownOption(const CommandLine& line, const std::string& word) {
    std::string name = word.substr(0, word.find('='));
    return {"unknown option " + input::escaped(word, input::MAX_QUOTED_BYTES) +
            didYouMean(name, optionNames(line))};
}

}  // namespace

// Nothing comes back when the option was not given; parse() turns an empty value into a Mistake
// and never stores one.
std::optional<std::string> Words::value(const std::string& longName) const {
    auto it = values.find(longName);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string shownName(const Option& option) {
    return option.shortName != 0 ? std::string("-") + option.shortName : longForm(option);
}

// The order matters to nearestName(), which keeps the earlier of two equally close names.
std::vector<std::string> optionNames(const CommandLine& line) {
    std::vector<std::string> names;
    for (const Option& option : line.options) {
        if (option.shortName != 0) {
            names.push_back(std::string("-") + option.shortName);
        }
        names.push_back(longForm(option));
    }
    names.insert(names.end(), {"-h", "--help"});
    if (line.version) {
        names.insert(names.end(), {"-V", "--version"});
    }
    return names;
}

Parsed parse(const CommandLine& line, std::span<const std::string> args) {
    CLI::App app;
    // Without arguments this removes CLI11's built-in help flag, which would leave app.parse() by
    // an exception; the plain flag added below is only counted.
    app.set_help_flag();
    // Unknown options are collected instead of thrown, so that -h and -V still win over them
    // further down.
    app.allow_extras();
    CLI::Option* help = app.add_flag("-h,--help");
    CLI::Option* version = line.version ? app.add_flag("-V,--version") : nullptr;
    // Runs parallel to line.options, so each option must add exactly one entry. The app owns what
    // the pointers name.
    std::vector<CLI::Option*> parsers;
    for (const Option& option : line.options) {
        if (option.value.empty()) {
            parsers.push_back(app.add_flag(cliNames(option))->disable_flag_override());
        } else {
            // An option without its value is read as given empty, so that it
            // is named in the mistake.
            parsers.push_back(app.add_option(cliNames(option))
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
        }
    }
    Words words;
    app.add_option("operands", words.operands);
    // A word "--" ends the options; the words after it are operands, read
    // here, since CLI11 takes a "--" after an option's value as the end of
    // that value.
    auto end = std::find(args.begin(), args.end(), "--");
    // Looks only at the words before "--", so in "-- -h" the -h is an operand.
    auto asksForHelp = [&] {
        return std::any_of(args.begin(), end, [](const std::string& word) {
            return word == "-h" || word == "--help";
        });
    };
    try {
        // CLI11 takes the words last first.
        app.parse(std::vector<std::string>(std::make_reverse_iterator(end), args.rend()));
    } catch (const CLI::ParseError& error) {
        // The throw may have come before -h was counted, so the words themselves are searched.
        if (asksForHelp()) {
            return Help{};
        }
        std::string what = error.what();
        // CLI11 names the flag without dashes here: "no-dither was given a disallowed flag
        // override" becomes "--no-dither takes no value".
        if (what.ends_with(FLAG_OVERRIDE)) {
            return Mistake{"--" + what.substr(0, what.size() - std::strlen(FLAG_OVERRIDE)) +
                           " takes no value"};
        }
        return Mistake{what};
    }
    // CLI11 never saw these words. They go behind the operands it found, which keeps the order
    // typed, and they count towards the limits below.
    if (end != args.end()) {
        words.operands.insert(words.operands.end(), end + 1, args.end());
    }
    if (help->count() > 0) {
        return Help{};
    }
    if (version != nullptr && version->count() > 0) {
        return Version{};
    }
    if (!app.remaining().empty()) {
        return unknownOption(line, app.remaining().front());
    }
    for (size_t i = 0; i < line.options.size(); ++i) {
        const Option& option = line.options[i];
        const CLI::Option& parser = *parsers[i];
        if (parser.count() == 0) {
            if (option.required) {
                return Mistake{shownName(option) + " " + option.value + " is required"};
            }
            continue;
        }
        if (option.once && parser.count() > 1) {
            return Mistake{shownName(option) + " given twice"};
        }
        if (option.value.empty()) {
            words.flags.insert(option.longName);
            continue;
        }
        const std::vector<std::string>& results = parser.results();
        std::string value = results.empty() ? std::string() : results.back();
        // Both "-o" with nothing after it and an explicitly empty value end here.
        if (value.empty()) {
            return Mistake{shownName(option) + " needs " + option.needs};
        }
        words.values[option.longName] = value;
    }
    if (words.operands.size() < line.minOperands) {
        return Mistake{line.missingOperand};
    }
    if (words.operands.size() > line.maxOperands) {
        // The index is in range because there are more operands than maxOperands; with a limit of
        // 1 and operands a and b it picks b.
        return Mistake{line.extraOperand + " (" + input::quoted(words.operands[line.maxOperands]) +
                       " is extra)"};
    }
    return words;
}

std::string synopsis(const CommandLine& line) {
    const size_t space = line.program.find(' ');
    std::string words = space == std::string::npos ? "" : line.program.substr(space + 1);
    auto add = [&](const std::string& part) {
        if (!part.empty()) {
            words += (words.empty() ? "" : " ") + part;
        }
    };
    if (!line.optionsInUsage) {
        add("[OPTIONS]");
    }
    add(line.operands);
    if (line.optionsInUsage) {
        for (const Option& option : line.options) {
            std::string shown = shownName(option);
            if (!option.value.empty()) {
                shown += " " + option.value;
            }
            add(option.required ? shown : "[" + shown + "]");
        }
    }
    return words;
}

std::string usageLine(const CommandLine& line) {
    std::string program = line.program.substr(0, line.program.find(' '));
    std::string rest = synopsis(line);
    return "usage: " + program + (rest.empty() ? "" : " " + rest);
}

std::string table(const std::vector<std::pair<std::string, std::string>>& rows) {
    size_t widest = 0;
    for (const auto& [name, text] : rows) {
        // A wider name does not push the column out for the others. With "-h, --help" (10) the
        // widest, texts start at 2 + 10 + 3 = 15.
        if (name.size() <= WIDEST_NAME) {
            widest = std::max(widest, name.size());
        }
    }
    const size_t column = INDENT + widest + GAP;
    std::string out;
    for (const auto& [name, text] : rows) {
        std::string row = std::string(INDENT, ' ') + name;
        size_t start = 0;
        // Runs at least once, so a row with an empty text still prints its name.
        do {
            size_t end = text.find('\n', start);
            std::string part = text.substr(start, end == std::string::npos ? end : end - start);
            // A name that leaves no space before the column gets a line to itself: at column 15 a
            // name of 30 makes 32, and its text starts on the next line.
            if (row.size() + 1 > column) {
                out += row + "\n";
                row.clear();
            }
            row.resize(column, ' ');
            out += row + part + "\n";
            row.clear();
            start = end == std::string::npos ? end : end + 1;
        } while (start != std::string::npos);
    }
    return out;
}

std::string helpText(const CommandLine& line) {
    // No newline is added after the summary, so it must bring its own for the rows to start on a
    // new line.
    std::string out = usageLine(line) + "\n" + line.summary;
    std::vector<std::pair<std::string, std::string>> rows;
    if (!line.operandHelp.empty()) {
        std::string name = line.operands;
        std::erase(name, '[');
        std::erase(name, ']');
        rows.emplace_back(name, line.operandHelp);
    }
    for (const Option& option : line.options) {
        rows.emplace_back(rowName(option), option.help);
    }
    rows.emplace_back("-h, --help", "this help");
    if (line.version) {
        rows.emplace_back("-V, --version", "the version");
    }
    out += table(rows);
    if (!line.epilogue.empty()) {
        out += "\n" + line.epilogue;
    }
    return out;
}

}  // namespace cli
