// Any text as an input script: parsed against a folder that exists, with a
// subfolder for snapshot files.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/scratch_folder.h"
#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string base = [] {
        std::filesystem::create_directories(fuzz_scratch::folder() + "/shots");
        return fuzz_scratch::folder();
    }();
    auto parsed = host::parseScript(std::string(reinterpret_cast<const char*>(bytes), size), base);
    if (auto* script = std::get_if<host::Script>(&parsed)) {
        for (const host::Command& command : script->commands) {
            // Every snapshot lands in a folder that exists, named absolutely.
            if (command.kind == host::Command::Kind::snapshot &&
                (!std::filesystem::path(command.file).is_absolute() ||
                 !std::filesystem::is_directory(
                     std::filesystem::path(command.file).parent_path()))) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
