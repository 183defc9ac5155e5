/*
 * Turns a command's argument words into a CommandLine by one pass from left to right, then checks
 * the number of positional words. A word is matched against the help options first, then the two
 * option sets, and any other word that begins with a dash ends the parse with a message. Callers
 * must tell three results apart: nullopt, a line with help set, and a complete line.
 */
#include "tools/pack/inspect/command_line.h"

#include <cstdio>

namespace inspect {

std::optional<std::string> CommandLine::value(const std::string& option) const {
    auto it = values.find(option);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<CommandLine> parseCommandLine(pack::Arguments args, const char* usage,
                                            const char* helpText,
                                            const std::set<std::string>& valueOptions,
                                            const std::set<std::string>& flagOptions,
                                            size_t positionalCount) {
    CommandLine line;
    auto fail = [&](const std::string& what) -> std::optional<CommandLine> {
        std::fprintf(stderr, "folio-pack: %s\nusage: folio-pack %s\n", what.c_str(), usage);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i];
        if (word == "-h" || word == "--help") {
            std::printf("usage: folio-pack %s\n%s", usage, helpText);
            line.help = true;
            return line;
        }
        // A lone "-" or an empty word counts as positional.
        if (word.size() > 1 && word[0] == '-') {
            if (valueOptions.count(word) > 0) {
                if (i + 1 >= args.size()) {
                    return fail("option " + word + " needs a value");
                }
                // The next word is taken as the value even if it begins with a dash, and a
                // repeated option keeps its last value.
                line.values[word] = args[++i];
            } else if (flagOptions.count(word) > 0) {
                line.flags.insert(word);
            } else {
                return fail("unknown option " + word);
            }
        } else {
            line.positional.push_back(word);
        }
    }
    if (line.positional.size() != positionalCount) {
        return fail(line.positional.size() < positionalCount ? "missing argument"
                                                             : "too many arguments");
    }
    return line;
}

}  // namespace inspect
