#include "host/options.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>

#include "content/layout.h"
#include "tools/input/quoted.h"

namespace host {

const char USAGE_TEXT[] =
    "usage: folio [OPTIONS] [BOOK]\n"
    "  BOOK                the folder that holds the book's file \"data\", or that\n"
    "                      file (default: the current folder); the viewer runs in\n"
    "                      the folder\n"
    "  --headless          no window\n"
    "  --clock real|virtual   virtual only with --headless; default real\n"
    "  --script FILE       drive mouse and keyboard from FILE (commands below)\n"
    "  --record FILE       write the run's input to FILE as a script that replays\n"
    "                      it: --headless --clock virtual --script FILE\n"
    "  --trace FILE        write the machine trace to FILE ('-': standard error)\n"
    "  --no-vesa           the adapter has no VESA extension\n"
    "  --no-mouse          no mouse driver answers\n"
    "  --memory SIZE       the machine's heap, like 1M or 64M (default 64M)\n"
    "  --scale N           window only: show each screen pixel as N x N (lowered to\n"
    "                      what fits the screen)\n"
    "  --fullscreen        window only: start in fullscreen (Alt+Enter toggles)\n"
    "  --shots DIR         window only: where PrintScreen saves the screen as\n"
    "                      folio-YYYYMMDD-HHMMSS.png (default: the current folder,\n"
    "                      or the pictures folder when that takes no file)\n"
    "  --watch             restart the viewer whenever the book's \"data\" changes,\n"
    "                      back on the page it showed\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Script commands, one a line; '#' starts a comment:\n"
    "  wait N              let N timer ticks pass (32 a second)\n"
    "  move X Y            the mouse stands at (X, Y) on the 640 x 480 screen\n"
    "  press               the left button goes down\n"
    "  release             the left button goes up\n"
    "  key [C]             a key that makes the character C (default Escape; also\n"
    "                      Enter, Space, Tab, Backspace by name); any key ends the\n"
    "                      viewer\n"
    "  snapshot FILE       the screen as a 640 x 480 PNG\n"
    "\n"
    "In the window: PrintScreen saves the screen, Alt+Enter toggles fullscreen,\n"
    "any other key ends the viewer.\n"
    "\n"
    "Exit status: 0 when the viewer ends; 255 when it cannot start; 1 when a\n"
    "snapshot, the recording or the trace cannot be written; 2 for a wrong command\n"
    "line.\n"
    "SIGINT, SIGTERM and every other signal that would end a process from outside\n"
    "end the viewer as a key does, through its own shutdown, and the status is then\n"
    "128 + the signal's number (130, 143, ...). SIGPIPE and SIGXFSZ are ignored: a\n"
    "closed trace pipe or a file-size limit is a write failure.\n";

namespace {

// The scale a window can reasonably take: 640 x 16 is already past any screen.
constexpr int MAX_SCALE = 16;

std::optional<uint64_t> parseDigits(std::string_view text) {
    uint64_t value = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

class Reader {
  public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}

    bool done() const { return next_ >= args_.size(); }
    const std::string& take() { return args_[next_++]; }
    // The value of an option: after "=" in the same word, or the next word.
    std::optional<std::string> value(const std::optional<std::string>& inlineValue) {
        if (inlineValue) {
            return inlineValue;
        }
        if (done()) {
            return std::nullopt;
        }
        return take();
    }

  private:
    const std::vector<std::string>& args_;
    size_t next_ = 0;
};

}  // namespace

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
    if (!count || *count > std::numeric_limits<uint32_t>::max() / unit) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*count * unit);
}

std::optional<std::string> bookFolder(const std::string& book) {
    std::error_code error;
    if (std::filesystem::is_directory(book, error)) {
        return book;
    }
    const std::filesystem::path path = book;
    if (path.filename() == DATA_FILE_NAME && std::filesystem::is_regular_file(path, error)) {
        return path.has_parent_path() ? path.parent_path().string() : std::string(".");
    }
    return std::nullopt;
}

namespace {

bool isFlag(const std::string& name) {
    return name == "--help" || name == "-h" || name == "--version" || name == "-V" ||
           name == "--headless" || name == "--no-vesa" || name == "--no-mouse" ||
           name == "--fullscreen" || name == "--watch";
}

// Sets what a flag asks for; help and version end the parsing at once.
std::optional<ParsedCommandLine> applyFlag(Options& options, const std::string& name) {
    if (name == "--help" || name == "-h") {
        return ShowHelp{};
    }
    if (name == "--version" || name == "-V") {
        return ShowVersion{};
    }
    if (name == "--headless") {
        options.headless = true;
    } else if (name == "--no-vesa") {
        options.noVesa = true;
    } else if (name == "--no-mouse") {
        options.noMouse = true;
    } else if (name == "--fullscreen") {
        options.fullscreen = true;
    } else if (name == "--watch") {
        options.watch = true;
    }
    return std::nullopt;
}

// What an option that takes a value needs, as its message says when the value
// is missing; nullptr for a name that is no such option.
const char* valueNeeded(const std::string& name) {
    if (name == "--clock") {
        return "real or virtual";
    }
    if (name == "--script") {
        return "a file";
    }
    if (name == "--record") {
        return "a file to write";
    }
    if (name == "--shots") {
        return "a folder";
    }
    if (name == "--trace") {
        return "a file, or - for standard error";
    }
    if (name == "--memory") {
        return "a size, like 1M or 64M";
    }
    if (name == "--scale") {
        return "a whole number from 1 to 16";
    }
    return nullptr;
}

// Sets an option from its value (never empty); the mistake when the value
// does not do.
std::optional<UsageError> applyValue(Options& options, const std::string& name,
                                     const std::string& value) {
    if (name == "--clock") {
        if (value == "real") {
            options.clock = ClockChoice::real;
        } else if (value == "virtual") {
            options.clock = ClockChoice::virtual_;
        } else {
            return UsageError{"--clock is real or virtual, not " + input::quoted(value)};
        }
    } else if (name == "--script") {
        options.script = value;
    } else if (name == "--record") {
        options.record = value;
    } else if (name == "--shots") {
        options.shots = value;
    } else if (name == "--trace") {
        options.trace = value;
    } else if (name == "--memory") {
        std::optional<uint32_t> bytes = parseMemorySize(value);
        if (!bytes) {
            return UsageError{"--memory takes a size like 1M or 64M (under 4096M), not " +
                              input::quoted(value)};
        }
        options.heapBytes = *bytes;
    } else if (name == "--scale") {
        std::optional<uint64_t> n = parseDigits(value);
        if (!n || *n < 1 || *n > MAX_SCALE) {
            return UsageError{"--scale takes a whole number from 1 to 16, not " +
                              input::quoted(value)};
        }
        options.scale = static_cast<int>(*n);
    }
    return std::nullopt;
}

// What the options say together, once each has been read.
ParsedCommandLine checkTogether(Options options, const std::vector<std::string>& positionals) {
    if (positionals.size() > 1) {
        return UsageError{"only one BOOK, not " + input::quoted(positionals[0]) + " and " +
                          input::quoted(positionals[1])};
    }
    if (!positionals.empty()) {
        options.book = positionals[0];
    }
    if (options.clock == ClockChoice::virtual_ && !options.headless) {
        return UsageError{"--clock virtual needs --headless"};
    }
    if (options.headless && (options.scale || options.fullscreen || options.shots)) {
        const char* which = options.scale        ? "--scale"
                            : options.fullscreen ? "--fullscreen"
                                                 : "--shots";
        return UsageError{std::string(which) + " is for the window, not with --headless"};
    }
    return options;
}

}  // namespace

ParsedCommandLine parseOptions(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positionals;
    Reader reader(args);
    bool optionsEnded = false;
    while (!reader.done()) {
        const std::string& word = reader.take();
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> inlineValue;
        if (size_t equals = word.find('=');
            word.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = word.substr(0, equals);
            inlineValue = word.substr(equals + 1);
        }
        if (isFlag(name)) {
            if (inlineValue) {
                return UsageError{name + " takes no value"};
            }
            if (std::optional<ParsedCommandLine> end = applyFlag(options, name)) {
                return *end;
            }
            continue;
        }
        const char* needed = valueNeeded(name);
        if (needed == nullptr) {
            return UsageError{"unknown option " + input::escaped(word, input::MAX_QUOTED_BYTES)};
        }
        std::optional<std::string> value = reader.value(inlineValue);
        if (!value || value->empty()) {
            return UsageError{name + " needs " + needed};
        }
        if (std::optional<UsageError> error = applyValue(options, name, *value)) {
            return *error;
        }
    }
    return checkTogether(options, positionals);
}

}  // namespace host
