/*
 * Writes the program's error, warning and note lines to standard error and gives the text for a
 * caught exception, which a command such as webCommand hands on to sayError.
 */
#include "tools/pack/messages.h"

#include <cstdio>
#include <filesystem>

namespace pack {

void sayError(const std::string& what) {
    std::fprintf(stderr, "folio-pack: %s\n", what.c_str());
}

void sayWarning(const std::string& what) {
    std::fprintf(stderr, "folio-pack: warning: %s\n", what.c_str());
}

void sayNote(const std::string& what) {
    std::fprintf(stderr, "folio-pack: note: %s\n", what.c_str());
}

std::string describe(const std::exception& e) {
    if (const auto* fileSystem = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string what = fileSystem->code().message();
        // Without a path the system's words stand alone; a second path is not named.
        if (!fileSystem->path1().empty())
            what = fileSystem->path1().string() + ": " + what;
        return what;
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
        return "out of memory";
    return e.what();
}

}  // namespace pack
