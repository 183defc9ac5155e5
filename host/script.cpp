/*
 * Reads the text form of a run's input into a list of commands, and writes such a list back as
 * text. loadScript fetches the file and hands its text to parseScript, which cuts it into lines,
 * drops comments and blanks, and has parseLine make one command of what is left; the first bad
 * line ends the parse. formatScript goes the other way. File names pass through fileForScript on
 * the way out and unquotedFile on the way in, so a change to the escapes of one needs the same
 * change in the other.
 */
#include "host/script.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/key_codes.h"
#include "tools/input/input_file.h"
#include "tools/input/quoted.h"

namespace host {

namespace {

// The result is a view into text. '\r' counts as a blank, so a line that ended in CR LF loses its
// CR here.
std::string_view trim(std::string_view text) {
    const char* blanks = " \t\r\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Splits at spaces and tabs only, so the other blanks trim knows stay part of a word when they
// stand inside a line. Blank text gives an empty list.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) {
            break;
        }
        size_t end = text.find_first_of(" \t", at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        result.push_back(text.substr(at, end - at));
        at = end;
    }
    return result;
}

// A comment runs from a '#' at the start of the line or after a blank to the
// line's end; a '#' inside a word (a file name like a#b.png) is the word's.
std::string_view withoutComment(std::string_view line) {
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) {
            return line.substr(0, at);
        }
    }
    return line;
}

// A snapshot's file as a script writes it: as it stands when the reader
// reads that back exactly, else in double quotes with the escapes of
// messages (\n, \t, \r, \\, \", \xHH), a '#' as \x23 so that no part of
// it reads as a comment.
std::string fileForScript(const std::string& file) {
    // Each test rules out a name the reader would change: trim would cut blanks at its ends, a
    // leading quote could be taken for the quoted form, and a '#' could start a comment.
    const bool plain = !file.empty() && trim(file) == file && file.front() != '"' &&
                       file.find('#') == std::string::npos && input::escaped(file) == file;
    if (plain) {
        return file;
    }
    std::string written;
    // withoutComment runs before anyone looks for quotes, so a '#' after a blank would cut the
    // line even inside them: "a #b.png" is written as "a \x23b.png".
    for (char c : input::quoted(file, '"', SIZE_MAX)) {
        written += c == '#' ? std::string("\\x23") : std::string(1, c);
    }
    return written;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The file named between quotes, its escapes undone; nullopt when an escape
// is none of fileForScript's or makes a NUL.
std::optional<std::string> unquotedFile(std::string_view inside) {
    std::string file;
    for (size_t at = 0; at < inside.size(); ++at) {
        char c = inside[at];
        if (c == '"') {
            return std::nullopt;  // a quote inside must be escaped
        }
        if (c != '\\') {
            file += c;
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none, as
        // in "a\" once the outer quotes are gone.
        if (++at == inside.size()) {
            return std::nullopt;
        }
        switch (inside[at]) {
            case 'n':
                file += '\n';
                break;
            case 't':
                file += '\t';
                break;
            case 'r':
                file += '\r';
                break;
            case '\\':
                file += '\\';
                break;
            case '"':
                file += '"';
                break;
            case 'x': {
                // Each digit is looked up only if it lies inside the text; a missing one counts as
                // a bad one. \x41 gives 4 * 16 + 1 = 65, 'A'. Adding 2 leaves at on the second
                // digit, and the loop's own step moves past it.
                int high = at + 1 < inside.size() ? hexDigit(inside[at + 1]) : -1;
                int low = at + 2 < inside.size() ? hexDigit(inside[at + 2]) : -1;
                if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                    return std::nullopt;
                }
                file += static_cast<char>(high * 16 + low);
                at += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return file;
}

// The whole text must be the number: "12x" fails because the parse stops before its end, though
// value is 12 by then. A leading '+' or blank and a number too large for int fail too.
bool parseInt(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// One line's command, or the message of what is wrong with it.
std::variant<Command, std::string> parseLine(std::string_view line,
                                             const std::filesystem::path& base) {
    // The caller must pass a line that is not blank, or there is no parts[0]; parseScript skips
    // the blank ones.
    std::vector<std::string_view> parts = words(line);
    std::string_view name = parts[0];
    size_t arguments = parts.size() - 1;
    Command command{};
    if (name == "wait") {
        command.kind = Command::Kind::wait;
        // The count is tested first, since parts[1] exists only when there is an argument.
        if (arguments != 1 || !parseInt(parts[1], command.ticks) || command.ticks < 1) {
            return std::string("wait takes one whole number of ticks, 1 or more");
        }
    } else if (name == "move") {
        command.kind = Command::Kind::move;
        // Negative numbers pass, and no range is checked here.
        if (arguments != 2 || !parseInt(parts[1], command.x) || !parseInt(parts[2], command.y)) {
            return std::string("move takes two whole numbers: X Y");
        }
    } else if (name == "press" || name == "release") {
        command.kind = name == "press" ? Command::Kind::press : Command::Kind::release;
        if (arguments != 0) {
            return std::string(name) + " takes nothing after it";
        }
    } else if (name == "key") {
        command.kind = Command::Kind::key;
        // A bare "key" means Escape; an argument replaces it below.
        command.keyWord = platform::ESCAPE_KEY;
        if (arguments > 1) {
            return std::string("key takes one character or a key name, not several");
        }
        if (arguments == 1) {
            std::optional<uint16_t> keyWord = platform::keyWordForName(parts[1]);
            if (!keyWord) {
                return "no key makes " + input::quoted(parts[1]) +
                       " (a character, or Escape, Enter, Space, Tab, Backspace)";
            }
            command.keyWord = *keyWord;
        }
    } else if (name == "snapshot") {
        command.kind = Command::Kind::snapshot;
        // Taken from the line and not from parts, so blanks inside a name survive: "snapshot my
        // page.png" names "my page.png".
        std::string file(trim(line.substr(name.size())));
        if (file.empty()) {
            return std::string("snapshot takes a file to write");
        }
        // In quotes, with escapes, as a recording writes a name that holds
        // blanks at its ends, a '#', a control character or a line break.
        if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
            // The test for two bytes keeps a lone quote from serving as both the opening and the
            // closing one.
            std::optional<std::string> unquoted =
                unquotedFile(std::string_view(file).substr(1, file.size() - 2));
            if (!unquoted) {
                return "snapshot: " + input::escaped(file, input::MAX_QUOTED_BYTES) +
                       " is no file name in quotes (escapes: \\n \\t \\r \\\\ \\\" \\xHH)";
            }
            file = *unquoted;
        }
        // An absolute name replaces base altogether; only a relative one is placed under it.
        std::filesystem::path path = base / std::filesystem::path(file);
        std::error_code error;
        std::filesystem::path folder = path.parent_path();
        // Checked while parsing, so that a wrong folder is reported with its line number. A folder
        // that cannot be examined counts as missing, since the error code form does not throw.
        if (!std::filesystem::is_directory(folder, error)) {
            return "snapshot: no folder " + input::escaped(folder.string());
        }
        // Works on the text alone, without the disk: "/b/./x/../a.png" becomes "/b/a.png".
        command.file = path.lexically_normal().string();
    } else {
        return "unknown command " + input::quoted(name);
    }
    return command;
}

}  // namespace

std::variant<Script, ScriptError> parseScript(const std::string& text,
                                              const std::string& baseDirectory) {
    Script script;
    // Made absolute once, so the file names in the commands do not depend on the current folder
    // later on.
    std::filesystem::path base = std::filesystem::absolute(baseDirectory);
    std::string_view rest = text;
    int lineNumber = 0;
    while (!rest.empty()) {
        ++lineNumber;
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // Measured before the comment is cut off, so a long comment counts against the limit too.
        if (line.size() > MAX_SCRIPT_LINE_BYTES) {
            return ScriptError{lineNumber, "the line is longer than " +
                                               std::to_string(MAX_SCRIPT_LINE_BYTES) +
                                               " bytes: " + input::quoted(line)};
        }
        // Text has none, and a file name cut at one would name another file.
        if (line.find('\0') != std::string_view::npos) {
            return ScriptError{lineNumber, "the line holds a NUL byte: " + input::quoted(line)};
        }
        // The last line may lack its newline; end + 1 would then wrap round to 0 and the loop
        // would read the same line for ever. A newline at the end of the text adds no extra line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The comment goes first, so that trim also takes the blanks before it: "wait 5  # x"
        // becomes "wait 5".
        line = trim(withoutComment(line));
        if (line.empty()) {
            continue;
        }
        std::variant<Command, std::string> parsed = parseLine(line, base);
        if (auto* message = std::get_if<std::string>(&parsed)) {
            return ScriptError{lineNumber, *message};
        }
        Command command = std::get<Command>(parsed);
        // parseLine does not know where its line stands. Blank and comment lines are counted, so
        // the number matches the file.
        command.line = lineNumber;
        script.commands.push_back(std::move(command));
    }
    return script;
}

std::string formatScript(const Script& script) {
    std::string text;
    for (const Command& command : script.commands) {
        switch (command.kind) {
            case Command::Kind::wait:
                text += "wait " + std::to_string(command.ticks) + "\n";
                break;
            case Command::Kind::move:
                text +=
                    "move " + std::to_string(command.x) + " " + std::to_string(command.y) + "\n";
                break;
            case Command::Kind::press:
                text += "press\n";
                break;
            case Command::Kind::release:
                text += "release\n";
                break;
            case Command::Kind::key:
                if (std::optional<std::string> name = platform::nameForKeyWord(command.keyWord)) {
                    text += "key " + *name + "\n";
                } else {
                    char word[8];
                    std::snprintf(word, sizeof word, "%04X", command.keyWord);
                    // The blank before '#' is needed: without it withoutComment would leave the
                    // '#' in the word, and the line would no longer be a key command.
                    text += std::string("key  # the key word ") + word + "\n";
                }
                break;
            case Command::Kind::snapshot:
                text += "snapshot " + fileForScript(command.file) + "\n";
                break;
        }
    }
    return text;
}

std::variant<Script, ScriptError> loadScript(const std::string& path,
                                             const std::string& baseDirectory) {
    std::string text;
    try {
        std::vector<uint8_t> bytes = input::readFile(path, MAX_SCRIPT_BYTES, "a script");
        text.assign(bytes.begin(), bytes.end());
    } catch (const input::Error& e) {
        return ScriptError{0, e.what()};
    }
    auto parsed = parseScript(text, baseDirectory);
    if (auto* script = std::get_if<Script>(&parsed)) {
        script->source = path;
    }
    return parsed;
}

}  // namespace host
