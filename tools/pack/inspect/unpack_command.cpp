// folio-pack unpack DATA -o DIR: a book taken apart into a manifest and its
// pictures and resources (see book_unpacker.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/output/folder_probe.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"
#include "tools/pack/messages.h"

namespace pack {

const cli::CommandLine& unpackLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "unpack",
        "  takes a book apart into DIR: a manifest (book.toml), the pages' pictures,\n"
        "  the font and the pointer and button pictures; folio-pack build DIR makes\n"
        "  the same book again; when it cannot (a book with faults may hold what no\n"
        "  manifest can say), unpack says what it could not carry over, status 1\n",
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
    const std::string path = bookFileIn(words.operands[0]);
    namespace fs = std::filesystem;
    std::error_code error;
    // These tests run outside the try block, so they use the forms that report through error
    // instead of throwing.
    bool existed = fs::exists(*folder, error);
    // The folder must be empty because a failed unpack deletes everything in it.
    if (existed && (!fs::is_directory(*folder, error) || !fs::is_empty(*folder, error))) {
        sayError(*folder + ": " +
                 (fs::is_directory(*folder, error) ? "not empty" : "not a folder") +
                 "; unpack writes only into a new or empty folder");
        return 1;
    }
    // The folder, or the nearest one above it that is there, must take new
    // files: found before the book is read.
    fs::path place = fs::absolute(*folder, error);
    // With only a there, a/b/c climbs to a. The path was made absolute first, since a bare
    // relative name has no parent to climb to. The last test stops at the root, which is its own
    // parent.
    while (!fs::exists(place, error) && place.has_parent_path() && place != place.parent_path())
        place = place.parent_path();
    // The result is an errno value, 0 when a new file can be made.
    if (int refused = output::newFileError(place.string()); refused != 0) {
        sayError("cannot write into " + *folder + ": the folder " + place.string() +
                 " takes no new file (" + std::strerror(refused) + ")");
        return 1;
    }
    try {
        // Read before the folder is made, so a book that cannot be read leaves no folder behind.
        inspect::BookFile file = inspect::readBookFile(path);
        fs::create_directories(*folder);
        std::vector<std::string> notes;
        try {
            inspect::UnpackOptions options{path, DEFAULT_FONT, words.has("plain")};
            options.inputs = {path, DEFAULT_FONT};
            notes = inspect::unpackBook(file, *folder, options);
        } catch (...) {
            // Leave nothing half-written behind.
            if (existed) {
                for (const fs::directory_entry& entry : fs::directory_iterator(*folder)) {
                    // The error is dropped so that a failed removal does not take the place of the
                    // exception being handled.
                    fs::remove_all(entry.path(), error);
                }
            } else {
                fs::remove_all(*folder, error);
            }
            // Passes the first failure on to the outer handler, which reports it and returns 1.
            throw;
        }
        // The round trip, tried: a book with faults may hold what no manifest
        // can say, and then building what was written gives another book, or
        // none.
        const std::string manifest = (fs::path(*folder) / inspect::MANIFEST_NAME).string();
        // Kept as text instead of ending the command: the unpacked files stay, and the notes and
        // the summary are still printed.
        std::optional<std::string> noBuild;
        try {
            // The built book is thrown away, as this only shows that the manifest builds. Whether
            // it is the same book is judged by the notes.
            buildBook(readManifest(manifest), BuildOptions{});
        } catch (const std::exception& e) {
            noBuild = e.what();
        }
        if (words.has("plain")) {
            sayNote(
                "the manifest is plain: build makes the shade tables, the palette entries the "
                "pictures leave unused and the pointer colours afresh");
        }
        for (const std::string& n : notes) {
            sayError("not carried over: " + n);
        }
        if (noBuild) {
            sayError(manifest + " does not build: " + *noBuild);
        }
        int64_t files = 0;
        // Goes into subfolders and counts regular files only. The summary takes off one for the
        // manifest, so 12 files are told as 11 beside it.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(*folder, error))
            files += entry.is_regular_file(error) ? 1 : 0;
        // Needs both a manifest that builds and no notes; otherwise the status is 1, although the
        // files were written and stay.
        const bool whole = !noBuild && notes.empty();
        // The strings made for these arguments last until the call returns, so their c_str
        // pointers hold.
        std::printf(
            "unpacked %s into %s: %s in %s, %s beside it%s\n", path.c_str(), folder->c_str(),
            counted(static_cast<int64_t>(file.book.pages.size()), "page").c_str(), MANIFEST_NAME,
            counted(files - 1, "file").c_str(),
            whole ? ("; folio-pack build " + *folder + " makes the book again").c_str() : "");
        if (!whole) {
            // When the build failed, the reason has been given above, and "another book" would be
            // untrue.
            if (!noBuild) {
                sayError("building " + manifest +
                         " gives another book: this one holds what no manifest can say");
            }
            return 1;
        }
    } catch (const std::exception& e) {
        sayError(describe(e));
        return 1;
    }
    return 0;
}

}  // namespace pack
