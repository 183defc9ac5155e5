/*
 * Reads folio's command line into Options, or into a request for help or the version, or a usage
 * error. One static description of the line, built on first use, serves both the parser and the
 * help text. parseOptions lets the cli parser split the words, then copies the flags, converts
 * each value through applyValue, and last checks the options against each other. Errors come back
 * as values with a message for the user; nothing is printed here.
 */
#include "host/options.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>

#include "content/layout.h"
#include "host/exit_status.h"
#include "tools/cli/command_line.h"
#include "tools/input/quoted.h"
#include "tools/screen/snapshot.h"

namespace host {

namespace {

// The scale a window can reasonably take: 640 x 16 is already past any screen.
constexpr int MAX_SCALE = 16;

// Takes decimal digits and nothing else: from_chars accepts no leading space or plus sign, and no
// minus for an unsigned type. Nullopt also when the number does not fit 64 bits.
std::optional<uint64_t> parseDigits(std::string_view text) {
    uint64_t value = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached too: "16x" parses as 16 but stops at the x, and is refused.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// The size in bytes: a plain number, or one with K or M in either case. "64M" gives 64 * 1048576 =
// 67108864; a lone "M" leaves no digits and is refused, while "0" passes as 0.
std::optional<uint32_t> parseMemorySize(const std::string& text) {
    std::string_view digits = text;
    uint64_t unit = 1;
    if (!digits.empty()) {
        char last = digits.back();
        if (last == 'K' || last == 'k') {
            unit = 1024;
        } else if (last == 'M' || last == 'm') {
            unit = 1024 * 1024;
        }
        if (unit != 1) {
            digits.remove_suffix(1);
        }
    }
    std::optional<uint64_t> count = parseDigits(digits);
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
    // For M the limit is 4294967295 / 1048576 = 4095, so 4095M passes and 4096M does not; the
    // product below then fits 32 bits.
    if (!count || *count > std::numeric_limits<uint32_t>::max() / unit) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*count * unit);
}

// The folder to use for a BOOK operand, given as the folder or as the data file in it; nullopt
// when it is neither. The error_code overloads make a path that cannot be examined count as no
// match instead of throwing.
std::optional<std::string> bookFolder(const std::string& book) {
    std::error_code error;
    if (std::filesystem::is_directory(book, error)) {
        return book;
    }
    const std::filesystem::path path = book;
    if (path.filename() == DATA_FILE_NAME && std::filesystem::is_regular_file(path, error)) {
        // A bare file name has no parent path, and an empty string would not name the current
        // folder, so "." stands in. "books/one/data" gives "books/one".
        return path.has_parent_path() ? path.parent_path().string() : std::string(".");
    }
    return std::nullopt;
}

namespace {

// The names listed here are looked up again as strings in applyValue and parseOptions. An option
// added only here would be accepted and then have no effect, so the three must change together.
// The scale range is spelled out in the text and has to follow MAX_SCALE.
const cli::CommandLine& folioLine() {
    static const cli::CommandLine line = [] {
        cli::CommandLine l;
        l.program = "folio";
        l.operands = "[BOOK]";
        l.maxOperands = 1;
        l.extraOperand = "only one BOOK";
        l.optionsInUsage = false;
        l.version = true;
        l.operandHelp =
            "the folder that holds the book's file \"data\", or that\n"
            "file (default: the current folder); the viewer runs in\n"
            "the folder";
        l.options = {
            {0, "headless", "", "no window", ""},
            {0, "clock", "real|virtual", "virtual only with --headless; default real",
             "real or virtual"},
            {0, "script", "FILE", "drive mouse and keyboard from FILE (commands below)", "a file"},
            {0, "record", "FILE",
             "write the run's input to FILE as a script that replays\n"
             "it: --headless --clock virtual --script FILE",
             "a file to write"},
            {0, "trace", "FILE", "write the machine trace to FILE ('-': standard error)",
             "a file, or - for standard error"},
            {0, "no-vesa", "", "the adapter has no VESA extension", ""},
            {0, "no-mouse", "", "no mouse driver answers", ""},
            {0, "memory", "SIZE", "the machine's heap, like 1M or 64M (default 64M)",
             "a size, like 1M or 64M"},
            {0, "scale", "N",
             "window only: show each screen pixel as N x N (lowered to\n"
             "what fits the screen)",
             "a whole number from 1 to 16"},
            {0, "fullscreen", "", "window only: start in fullscreen (Alt+Enter toggles)", ""},
            {0, "shots", "DIR",
             "window only: where PrintScreen saves the screen as\n"
             "folio-YYYYMMDD-HHMMSS.png (default: the current folder,\n"
             "or the pictures folder when that takes no file)",
             "a folder"},
            {0, "watch", "",
             "restart the viewer whenever the book's \"data\" changes,\n"
             "back on the page it showed",
             ""},
        };
        std::vector<std::pair<std::string, std::string>> statuses;
        // The help takes its statuses from the shared table, so a status added there shows up here
        // as well.
        for (const ExitStatus& status : EXIT_STATUSES) {
            statuses.emplace_back(std::to_string(status.code), status.meaning);
        }
        l.epilogue =
            std::string("Script commands, one a line; '#' starts a comment:\n") +
            cli::table({
                {"wait N", "let N timer ticks pass (32 a second)"},
                {"move X Y", "the mouse stands at (X, Y) on the 640 x 480 screen"},
                {"press", "the left button goes down"},
                {"release", "the left button goes up"},
                {"key [C]",
                 "a key that makes the character C (default Escape; also\n"
                 "Enter, Space, Tab, Backspace by name); any key ends the\n"
                 "viewer"},
                {"snapshot FILE", std::string("the screen as ") + screen::SNAPSHOT_FORMAT},
            }) +
            "\n"
            "In the window: PrintScreen saves the screen, Alt+Enter toggles fullscreen,\n"
            "any other key ends the viewer.\n"
            "\n"
            "Exit status:\n" +
            cli::table(statuses) +
            "SIGINT, SIGTERM and every other signal that would end a process from outside\n"
            "end the viewer as a key does, through its own shutdown, and the status is then\n"
            "128 + the signal's number. SIGPIPE and SIGXFSZ are ignored: a closed trace\n"
            "pipe or a file-size limit is a write failure.\n";
        return l;
    }();
    return line;
}

// Sets an option from its value (never empty); the mistake when the value
// does not do.
std::optional<UsageError> applyValue(Options& options, const std::string& name,
                                     const std::string& value) {
    if (name == "clock") {
        if (value == "real") {
            options.clock = ClockChoice::real;
        } else if (value == "virtual") {
            options.clock = ClockChoice::virtual_;
        } else {
            return UsageError{"--clock is real or virtual, not " + input::quoted(value)};
        }
    } else if (name == "script") {
        options.script = value;
    } else if (name == "record") {
        options.record = value;
    } else if (name == "shots") {
        options.shots = value;
    } else if (name == "trace") {
        options.trace = value;
    } else if (name == "memory") {
        std::optional<uint32_t> bytes = parseMemorySize(value);
        if (!bytes) {
            return UsageError{"--memory takes a size like 1M or 64M (under 4096M), not " +
                              input::quoted(value)};
        }
        options.heapBytes = *bytes;
    } else if (name == "scale") {
        // The range is checked on the 64-bit value, before the cast, so a huge number cannot wrap
        // round into 1 to 16.
        std::optional<uint64_t> n = parseDigits(value);
        if (!n || *n < 1 || *n > MAX_SCALE) {
            return UsageError{"--scale takes a whole number from 1 to 16, not " +
                              input::quoted(value)};
        }
        options.scale = static_cast<int>(*n);
    }
    // A name that matches no branch also ends here, without an error.
    return std::nullopt;
}

// What the options say together, once each has been read.
ParsedCommandLine checkTogether(const Options& options) {
    // Checked only after every option has been read, so the order on the command line does not
    // matter: --clock virtual may come before --headless.
    if (options.clock == ClockChoice::virtual_ && !options.headless) {
        return UsageError{"--clock virtual needs --headless"};
    }
    if (options.headless && (options.scale || options.fullscreen || options.shots)) {
        // Only one option is named even if several clash, in this fixed order: with both --shots
        // and --scale given, the message speaks of --scale.
        const char* which = options.scale        ? "--scale"
                            : options.fullscreen ? "--fullscreen"
                                                 : "--shots";
        return UsageError{std::string(which) + " is for the window, not with --headless"};
    }
    return options;
}

}  // namespace

const cli::CommandLine& commandLine() {
    return folioLine();
}

std::string helpText() {
    return cli::helpText(folioLine());
}

ParsedCommandLine parseOptions(const std::vector<std::string>& args) {
    // Help, version and a parser's mistake each return before any value is converted, so a request
    // for help is answered even beside a bad --memory size.
    cli::Parsed parsed = cli::parse(folioLine(), args);
    if (std::holds_alternative<cli::Help>(parsed)) {
        return ShowHelp{};
    }
    if (std::holds_alternative<cli::Version>(parsed)) {
        return ShowVersion{};
    }
    if (const auto* mistake = std::get_if<cli::Mistake>(&parsed)) {
        return UsageError{mistake->message};
    }
    const cli::Words& words = std::get<cli::Words>(parsed);
    Options options;
    // The description allows one operand at most, so the first is the only one. Without it,
    // options.book keeps its default.
    if (!words.operands.empty()) {
        options.book = words.operands[0];
    }
    options.headless = words.has("headless");
    options.noVesa = words.has("no-vesa");
    options.noMouse = words.has("no-mouse");
    options.fullscreen = words.has("fullscreen");
    options.watch = words.has("watch");
    // The first value that does not do ends the reading, and its message is the one returned; the
    // options filled so far are dropped.
    for (const auto& [name, value] : words.values) {
        if (std::optional<UsageError> error = applyValue(options, name, value)) {
            return *error;
        }
    }
    return checkTogether(options);
}

}  // namespace host
