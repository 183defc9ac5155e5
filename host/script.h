// Input scripts: one command per line that drives the machine's mouse and
// keyboard, lets ticks pass and takes snapshots. Blank lines are ignored, and
// so is a comment: from a '#' at the start of a line or after a blank to the
// line's end ('#' inside a word belongs to it, as in "snapshot a#b.png").
//
//   wait N          let N timer ticks pass (N >= 1)
//   move X Y        the mouse stands at (X, Y) from now on
//   press           the left button is down from now on
//   release         the left button is up from now on
//   key [C]         a key that makes C enters the keyboard buffer (default
//                   Escape; also Enter, Space, Tab, Backspace by name)
//   snapshot FILE   the screen as a 640 x 480 RGB PNG; FILE is the rest of
//                   the line, or, between double quotes, a name with escapes
//                   (\n, \t, \r, \\, \", \xHH), as a recording writes a
//                   name that holds a line break, a '#' or blanks at its ends
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

class InputRecorder;

struct Command {
    enum class Kind { wait, move, press, release, key, snapshot };
    Kind kind;
    int line = 0;          // where it stands in the script, from 1
    int ticks = 0;         // wait
    int x = 0, y = 0;      // move
    uint16_t keyWord = 0;  // key
    std::string file;      // snapshot: absolute
};

struct Script {
    std::vector<Command> commands;
    std::string source;  // the file it was read from, if any: never written over
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses the text of a script. A relative snapshot file is made absolute
// against baseDirectory (where folio started); its folder must exist.
std::variant<Script, ScriptError> parseScript(const std::string& text,
                                              const std::string& baseDirectory);

// The text of a script that parseScript turns into the same commands (lines
// aside). A key that no script name makes is written as Escape, with its
// key word in a comment: any key ends the viewer.
std::string formatScript(const Script& script);

// The most a script may hold: a day of recorded input (a move and a wait
// each tick, some 2.3 MB an hour).
constexpr size_t MAX_SCRIPT_BYTES = 64u << 20;
// The longest line: a snapshot's file name of the longest path, written
// with escapes.
constexpr size_t MAX_SCRIPT_LINE_BYTES = 16u << 10;

// Reads and parses the file, of at most MAX_SCRIPT_BYTES and never waiting
// on it: what is not a regular file (a FIFO, a device, a folder) is refused
// before a read. An unreadable file is an error at line 0 whose message
// names it ("PATH: a named pipe, not a file").
std::variant<Script, ScriptError> loadScript(const std::string& path,
                                             const std::string& baseDirectory);

// Runs the commands against the machine, in order; recorder (if any) records
// each input and snapshot. On the virtual clock the commands between two
// waits run on the processor at its idle point (Machine::runAtIdlePoints),
// the calling thread waiting meanwhile; otherwise, and after the program's
// end, on the calling thread. A snapshot that cannot be written is said on
// standard error; the result is false when any was not written.
bool runScript(const Script& script, platform::Machine& machine, InputRecorder* recorder = nullptr);

}  // namespace host
