// The opening that the commands looking at one book share (check, inspect,
// graph): the command line, then the book read.
#pragma once

#include <set>
#include <string>
#include <variant>

#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/command_line.h"

namespace inspect {

struct BookCommand {
    CommandLine line;
    BookFile file;
    std::string bookPath;  // the file read: DATA, or DATA/data for a folder
    const std::string& path() const { return bookPath; }
};

// The command line of one DATA and the book read; or the status the command
// ends with at once: 2 for a usage mistake, 0 once the help is shown, 1 when
// the book cannot be read (each said as parseCommandLine and
// readBookFileForCommand say it).
std::variant<BookCommand, int> openBookCommand(pack::Arguments args, const char* usage,
                                               const char* helpText,
                                               const std::set<std::string>& flagOptions);

}  // namespace inspect
