/*
 * Plays a parsed script into the machine. One cursor walks the commands and stops at each wait,
 * handing the ticks to whoever lets them pass: first the machine, through runAtIdlePoints, then
 * the plain loop in runScript. Both draw on the same cursor, so the loop goes on where the machine
 * stopped asking and no command runs twice.
 */
#include "host/script.h"

#include <cstdio>

#include "host/input_recorder.h"
#include "platform/machine.h"
#include "tools/screen/snapshot.h"

namespace host {

namespace {

constexpr uint16_t LEFT_BUTTON = 1;

// The script's commands in order, a wait at a time.
class ScriptCursor {
  public:
    ScriptCursor(const Script& script, platform::Machine& machine, InputRecorder* recorder)
        : script_(script), machine_(machine), recorder_(recorder) {}

    // Runs the commands up to the next wait; its ticks, or 0 at the end.
    int runUpToWait() {
        while (next_ < script_.commands.size()) {
            // The position moves on before the command is looked at, so a wait is used up once
            // returned. For move, wait 3, press, the first call moves and returns 3; the second
            // presses and returns 0. A parsed wait has at least one tick, so 0 can stand for the
            // end.
            const Command& command = script_.commands[next_++];
            if (command.kind == Command::Kind::wait) {
                return command.ticks;
            }
            run(command);
        }
        return 0;
    }

    bool allWritten() const { return allWritten_; }

  private:
    void run(const Command& command) {
        // Before the input reaches the machine: see input_recorder.h.
        const uint64_t ticks = machine_.mouseStatusAnswers();
        switch (command.kind) {
            case Command::Kind::wait:  // runUpToWait's
                break;
            case Command::Kind::move:
                if (recorder_ != nullptr) {
                    recorder_->move(ticks, command.x, command.y);
                }
                machine_.moveMouse(command.x, command.y);
                break;
            case Command::Kind::press:
            case Command::Kind::release: {
                uint16_t buttons = command.kind == Command::Kind::press ? LEFT_BUTTON : 0;
                if (recorder_ != nullptr) {
                    recorder_->buttons(ticks, buttons);
                }
                machine_.setMouseButtons(buttons);
                break;
            }
            case Command::Kind::key:
                if (recorder_ != nullptr) {
                    recorder_->key(ticks, command.keyWord);
                }
                // The key is already recorded when the buffer refuses it; the refusal is reported
                // but does not change runScript's result.
                if (!machine_.enterKey(command.keyWord)) {
                    std::fprintf(stderr, "folio: script line %d: the keyboard buffer is full\n",
                                 command.line);
                }
                break;
            case Command::Kind::snapshot:
                if (recorder_ != nullptr) {
                    recorder_->snapshot(ticks, command.file);
                }
                // An empty string means success. The script's own file goes along because a
                // snapshot must never replace it.
                if (std::string error =
                        screen::writeSnapshot(machine_, command.file, {script_.source});
                    !error.empty()) {
                    std::fprintf(stderr, "folio: script line %d: snapshot %s: %s\n", command.line,
                                 command.file.c_str(), error.c_str());
                    // Later commands still run, and the flag is not set back: one failed snapshot
                    // decides the result.
                    allWritten_ = false;
                }
                break;
        }
    }

    const Script& script_;
    platform::Machine& machine_;
    InputRecorder* recorder_;
    size_t next_ = 0;
    bool allWritten_ = true;
};

}  // namespace

bool runScript(const Script& script, platform::Machine& machine, InputRecorder* recorder) {
    ScriptCursor cursor(script, machine, recorder);
    // The cursor is a local held by reference, which works because this thread waits while the
    // machine uses it.
    machine.runAtIdlePoints([&cursor] { return cursor.runUpToWait(); });
    // What is left: all of it on the real clock, the rest after the program's end.
    for (int ticks = cursor.runUpToWait(); ticks > 0; ticks = cursor.runUpToWait()) {
        machine.runTicks(ticks);
    }
    return cursor.allWritten();
}

}  // namespace host
