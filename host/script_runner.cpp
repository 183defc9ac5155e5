#include "host/script.h"

#include <cstdio>

#include "host/input_recorder.h"
#include "platform/machine.h"
#include "tools/screen/snapshot.h"

namespace host {

namespace {
constexpr uint16_t LEFT_BUTTON = 1;
}

bool runScript(const Script& script, platform::Machine& machine,
               const std::function<void()>& afterEachCommand, InputRecorder* recorder) {
    bool allWritten = true;
    for (const Command& command : script.commands) {
        // Before the input reaches the machine: see input_recorder.h.
        uint64_t ticks = machine.mouseStatusAnswers();
        switch (command.kind) {
            case Command::Kind::wait:
                machine.runTicks(command.ticks);
                break;
            case Command::Kind::move:
                if (recorder != nullptr) {
                    recorder->move(ticks, command.x, command.y);
                }
                machine.moveMouse(command.x, command.y);
                break;
            case Command::Kind::press:
            case Command::Kind::release: {
                uint16_t buttons = command.kind == Command::Kind::press ? LEFT_BUTTON : 0;
                if (recorder != nullptr) {
                    recorder->buttons(ticks, buttons);
                }
                machine.setMouseButtons(buttons);
                break;
            }
            case Command::Kind::key:
                if (recorder != nullptr) {
                    recorder->key(ticks, command.keyWord);
                }
                if (!machine.enterKey(command.keyWord)) {
                    std::fprintf(stderr, "folio: script line %d: the keyboard buffer is full\n",
                                 command.line);
                }
                break;
            case Command::Kind::snapshot:
                if (recorder != nullptr) {
                    recorder->snapshot(ticks, command.file);
                }
                if (std::string error =
                        screen::writeSnapshot(machine, command.file, {script.source});
                    !error.empty()) {
                    std::fprintf(stderr, "folio: script line %d: snapshot %s: %s\n", command.line,
                                 command.file.c_str(), error.c_str());
                    allWritten = false;
                }
                break;
        }
        if (afterEachCommand) {
            afterEachCommand();
        }
    }
    return allWritten;
}

}  // namespace host
