// The command line of folio: what the caller asked for, checked before any
// machine exists. The viewer never sees these; they configure the machine and
// the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {
struct CommandLine;
}

namespace host {

enum class ClockChoice { real, virtual_ };

struct Options {
    std::string book = ".";  // the folder that holds "data", or that file
    bool headless = false;
    ClockChoice clock = ClockChoice::real;
    std::optional<std::string> script;
    std::optional<std::string> trace;  // "-" for standard error
    bool noVesa = false;
    bool noMouse = false;
    uint32_t heapBytes = 64u << 20;
    std::optional<int> scale;  // window only; none: the largest that fits
    bool fullscreen = false;
    bool watch = false;
    std::optional<std::string> shots;   // window only: where PrintScreen saves; none: here
    std::optional<std::string> record;  // the run's input written there as a script
};

// --help and --version: print and end with status 0.
struct ShowHelp {};
struct ShowVersion {};

// A mistake of the caller, said on standard error; status 2.
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Parses the arguments after the program name. Only the form of the command
// line is checked here; whether BOOK is a folder is checked on the file
// system by the caller.
ParsedCommandLine parseOptions(const std::vector<std::string>& args);

// The folder the viewer runs in for BOOK: BOOK itself when it is a folder,
// the folder of a file named "data" when BOOK is that file; nullopt for
// anything else.
std::optional<std::string> bookFolder(const std::string& book);

// "600K", "64M" or a plain number of bytes; nullopt when malformed or over
// what 32 bits hold.
std::optional<uint32_t> parseMemorySize(const std::string& text);

// The table the command line is read against, for the tests that hold the
// completion and the manual page to it.
const cli::CommandLine& commandLine();

// What --help prints.
std::string helpText();

}  // namespace host
