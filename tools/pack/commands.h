// The commands of folio-pack. Each takes its own arguments (after the command
// word), read against its table, and returns the exit status: 0 done, 1 a
// fault in the input (said on standard error), 2 a usage mistake.
#pragma once

#include <span>
#include <variant>

#include "tools/cli/command_line.h"

namespace pack {

using Arguments = std::span<char* const>;

constexpr int DONE_STATUS = 0;
constexpr int FAULT_STATUS = 1;
constexpr int USAGE_STATUS = 2;

int newCommand(Arguments args);
int buildCommand(Arguments args);
int stampCommand(Arguments args);
int inspectCommand(Arguments args);
int checkCommand(Arguments args);
int renderCommand(Arguments args);
int sheetCommand(Arguments args);
int graphCommand(Arguments args);
int unpackCommand(Arguments args);
int webCommand(Arguments args);

// Each command's table, which its help prints and its words are read against.
const cli::CommandLine& newLine();
const cli::CommandLine& buildLine();
const cli::CommandLine& stampLine();
const cli::CommandLine& inspectLine();
const cli::CommandLine& checkLine();
const cli::CommandLine& renderLine();
const cli::CommandLine& sheetLine();
const cli::CommandLine& graphLine();
const cli::CommandLine& unpackLine();
const cli::CommandLine& webLine();

struct Command {
    const char* name;
    const char* brief;  // what folio-pack --help says it does
    int (*run)(Arguments);
    const cli::CommandLine& (*line)();
};
// Every command, in the order folio-pack --help lists them.
std::span<const Command> commands();

// folio-pack's exit statuses, for its help and the test of its manual page.
struct ExitStatus {
    int code;
    const char* meaning;
};
std::span<const ExitStatus> exitStatuses();

// A command's arguments read against its table: the words, or the status the
// command ends with at once: 0 once the help is shown on standard output, 2
// after the mistake and the usage line on standard error.
std::variant<cli::Words, int> readArguments(const cli::CommandLine& line, Arguments args);

// Where one of folio's documents is: the installed documentation beside the
// bin folder of an installed folio-pack, else the source tree's docs/.
std::string documentPath(const char* name);

}  // namespace pack
