// folio-pack unpack DATA -o DIR: a book taken apart into a manifest and its
// pictures and resources (see book_unpacker.h).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"
#include "tools/pack/inspect/command_line.h"

namespace pack {

int unpackCommand(Arguments args) {
    static constexpr const char USAGE[] = "unpack DATA -o DIR [--plain]";
    static constexpr const char HELP[] =
        "  takes a book apart into DIR: a manifest (book.toml), the pages' pictures,\n"
        "  the font and the pointer and button pictures; folio-pack build DIR makes\n"
        "  the same book again; when it cannot (a book with faults may hold what no\n"
        "  manifest can say), unpack says what it could not carry over, status 1\n"
        "  -o DIR     a new or empty folder\n"
        "  --plain    a manifest without the keys for an exact rebuild: the colours\n"
        "             are made afresh when it is built\n";
    auto line = inspect::parseCommandLine(args, USAGE, HELP, {"-o"}, {"--plain"}, 1);
    if (!line) {
        return 2;
    }
    if (line->help) {
        return 0;
    }
    std::optional<std::string> folder = line->value("-o");
    if (!folder) {
        std::fprintf(stderr, "folio-pack: -o DIR is required\nusage: folio-pack %s\n", USAGE);
        return 2;
    }
    const std::string& path = line->positional[0];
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
            notes = inspect::unpackBook(file, *folder, {path, DEFAULT_FONT, line->has("--plain")});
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
        // The round trip, tried: a book with faults may hold what no manifest
        // can say, and then building what was written gives another book, or
        // none.
        const std::string manifest = (fs::path(*folder) / inspect::MANIFEST_NAME).string();
        std::optional<std::string> noBuild;
        try {
            buildBook(readManifest(manifest), BuildOptions{});
        } catch (const std::exception& e) {
            noBuild = e.what();
        }
        if (line->has("--plain")) {
            std::fprintf(stderr,
                         "folio-pack: note: the manifest is plain: build makes the shade tables, "
                         "the palette entries the pictures leave unused and the pointer colours "
                         "afresh\n");
        }
        for (const std::string& n : notes) {
            std::fprintf(stderr, "folio-pack: not carried over: %s\n", n.c_str());
        }
        if (noBuild) {
            std::fprintf(stderr, "folio-pack: %s does not build: %s\n", manifest.c_str(),
                         noBuild->c_str());
        }
        std::printf("unpacked %s into %s: %s\n", path.c_str(), folder->c_str(),
                    counted(static_cast<int64_t>(file.book.pages.size()), "page").c_str());
        if (noBuild || !notes.empty()) {
            if (!noBuild) {
                std::fprintf(stderr,
                             "folio-pack: building %s gives another book: this one holds what "
                             "no manifest can say\n",
                             manifest.c_str());
            }
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folio-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
