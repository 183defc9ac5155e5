// Scripts written and read back: parse(format(x)) gives x for every script,
// both one parsed from any text and one built from any commands (what
// --record writes, snapshot names of any bytes included). The first byte
// picks which.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "fuzz/scratch_folder.h"
#include "host/script.h"
#include "platform/key_codes.h"

namespace {

bool sameCommands(const host::Script& a, const host::Script& b) {
    if (a.commands.size() != b.commands.size()) {
        return false;
    }
    for (size_t i = 0; i < a.commands.size(); ++i) {
        const host::Command& x = a.commands[i];
        const host::Command& y = b.commands[i];
        if (x.kind != y.kind || x.ticks != y.ticks || x.x != y.x || x.y != y.y ||
            x.file != y.file || (x.kind == host::Command::Kind::key && x.keyWord != y.keyWord)) {
            return false;
        }
    }
    return true;
}

// Commands from bytes, each as a recording makes them: waits of 1 or more,
// any place, any key word, snapshots named by any bytes in the folder.
host::Script commandsFrom(const uint8_t* bytes, size_t size, const std::string& folder) {
    host::Script script;
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? bytes[at++] : 0; };
    while (at < size) {
        host::Command command{};
        switch (byte() % 6) {
            case 0:
                command.kind = host::Command::Kind::wait;
                command.ticks = 1 + (byte() | byte() << 8);
                break;
            case 1:
                command.kind = host::Command::Kind::move;
                command.x = static_cast<int16_t>(byte() | byte() << 8);
                command.y = static_cast<int16_t>(byte() | byte() << 8);
                break;
            case 2:
                command.kind = host::Command::Kind::press;
                break;
            case 3:
                command.kind = host::Command::Kind::release;
                break;
            case 4:
                command.kind = host::Command::Kind::key;
                command.keyWord = static_cast<uint16_t>(byte() | byte() << 8);
                break;
            default: {
                command.kind = host::Command::Kind::snapshot;
                std::string name(byte() % 32, 'x');
                for (char& c : name) {
                    c = static_cast<char>(byte());
                }
                if (name.empty() || name.find('/') != std::string::npos ||
                    name.find('\0') != std::string::npos || name == "." || name == "..") {
                    name = "shot.png";  // a name a file can have
                }
                command.file = folder + "/" + name;
                break;
            }
        }
        script.commands.push_back(command);
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string folder = [] {
        std::filesystem::create_directories(fuzz_scratch::folder() + "/shots");
        return fuzz_scratch::folder();
    }();
    if (size == 0) {
        return 0;
    }
    host::Script script;
    if (bytes[0] & 1) {
        script = commandsFrom(bytes + 1, size - 1, folder + "/shots");
    } else {
        auto parsed = host::parseScript(
            std::string(reinterpret_cast<const char*>(bytes + 1), size - 1), folder);
        if (!std::holds_alternative<host::Script>(parsed)) {
            return 0;
        }
        script = std::get<host::Script>(parsed);
    }
    // A key is written by the name of what it makes, and one that no name
    // makes as Escape: any key ends the viewer.
    host::Script expected = script;
    for (host::Command& command : expected.commands) {
        if (command.kind == host::Command::Kind::key) {
            std::optional<std::string> name = platform::nameForKeyWord(command.keyWord);
            std::optional<uint16_t> named = name ? platform::keyWordForName(*name) : std::nullopt;
            command.keyWord = named ? *named : platform::ESCAPE_KEY;
        }
    }
    auto again = host::parseScript(host::formatScript(script), folder);
    const auto* read = std::get_if<host::Script>(&again);
    if (read == nullptr || !sameCommands(expected, *read)) {
        __builtin_trap();  // written so that it reads back otherwise, or not at all
    }
    return 0;
}
