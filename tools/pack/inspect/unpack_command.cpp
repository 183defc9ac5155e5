// folio-pack unpack DATA -o DIR: a book taken apart into a manifest and its
// pictures and resources (see book_unpacker.h).
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/pack/build/book_builder.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"

namespace pack {

const cli::CommandLine& unpackLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "unpack",
        "  takes a book apart into DIR: a manifest (book.toml), the pages' pictures,\n"
        "  the font and the pointer and button pictures; folio-pack build DIR makes\n"
        "  the same book again\n",
        {{'o', "output", "DIR", "a new or empty folder", "a folder", true},
         {0, "plain", "",
          "a manifest without the keys for an exact rebuild: the colours\n"
          "are made afresh when it is built",
          ""}});
    return line;
}

int unpackCommand(Arguments args) {
    auto read = readArguments(unpackLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    const std::optional<std::string> folder = words.value("output");
    const std::string& path = words.operands[0];
    namespace fs = std::filesystem;
    std::error_code error;
    bool existed = fs::exists(*folder, error);
    if (existed && (!fs::is_directory(*folder, error) || !fs::is_empty(*folder, error))) {
        std::fprintf(stderr, "folio-pack: %s: %s; unpack writes only into a new or empty folder\n",
                     folder->c_str(),
                     fs::is_directory(*folder, error) ? "not empty" : "not a folder");
        return 1;
    }
    try {
        inspect::BookFile file = inspect::readBookFile(path);
        fs::create_directories(*folder);
        std::vector<std::string> notes;
        try {
            notes = inspect::unpackBook(file, *folder, {path, DEFAULT_FONT, words.has("plain")});
        } catch (...) {
            // Leave nothing half-written behind.
            if (existed) {
                for (const fs::directory_entry& entry : fs::directory_iterator(*folder)) {
                    fs::remove_all(entry.path(), error);
                }
            } else {
                fs::remove_all(*folder, error);
            }
            throw;
        }
        for (const std::string& n : notes) {
            std::fprintf(stderr, "folio-pack: note: %s\n", n.c_str());
        }
        std::printf("unpacked %s into %s: %s\n", path.c_str(), folder->c_str(),
                    counted(static_cast<int64_t>(file.book.pages.size()), "page").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folio-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
