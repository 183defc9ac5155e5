#include "host/script.h"

#include <cstdio>

#include "host/snapshot.h"
#include "platform/machine.h"

namespace host {

namespace {
constexpr uint16_t LEFT_BUTTON = 1;
}

bool runScript(const Script& script, platform::Machine& machine,
               const std::function<void()>& afterEachCommand) {
    bool allWritten = true;
    for (const Command& command : script.commands) {
        switch (command.kind) {
            case Command::Kind::wait:
                machine.runTicks(command.ticks);
                break;
            case Command::Kind::move:
                machine.moveMouse(command.x, command.y);
                break;
            case Command::Kind::press:
                machine.setMouseButtons(LEFT_BUTTON);
                break;
            case Command::Kind::release:
                machine.setMouseButtons(0);
                break;
            case Command::Kind::key:
                if (!machine.enterKey(command.keyWord)) {
                    std::fprintf(stderr, "folio: script line %d: the keyboard buffer is full\n",
                                 command.line);
                }
                break;
            case Command::Kind::snapshot:
                if (std::string error = writeSnapshot(machine, command.file, {script.source});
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
