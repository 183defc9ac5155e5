// The arguments of one inspecting command: positional words and options,
// checked against what the command accepts.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/pack/commands.h"

namespace inspect {

struct CommandLine {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // options that take a value
    std::set<std::string> flags;                // options that do not
    bool help = false;  // -h or --help: the help is shown, the command ends with 0

    bool has(const std::string& flag) const { return flags.count(flag) > 0; }
    std::optional<std::string> value(const std::string& option) const;
};

// Returns nullopt after saying what is wrong (and the usage line) on standard
// error. The command's usage exit status is then 2. With -h or --help it
// writes the usage line and the help text on standard output instead and
// returns a line whose help is set.
std::optional<CommandLine> parseCommandLine(pack::Arguments args, const char* usage,
                                            const char* helpText,
                                            const std::set<std::string>& valueOptions,
                                            const std::set<std::string>& flagOptions,
                                            size_t positionalCount);

}  // namespace inspect
