// What the commands that read one book share (check, inspect, graph, render,
// sheet, unpack, web): the form of their command line, and for the first
// three its opening: the command line, then the book read.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tools/cli/command_line.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"

namespace inspect {

// The table of "folio-pack NAME DATA [OPTIONS]".
cli::CommandLine bookCommandLine(const std::string& name, std::string summary,
                                 std::vector<cli::Option> options);

struct BookCommand {
    cli::Words words;
    BookFile file;
    std::string bookPath;  // the file read: DATA, or DATA/data for a folder
    const std::string& path() const { return bookPath; }
};

// The command line of one DATA and the book read; or the status the command
// ends with at once: 2 for a usage mistake, 0 once the help is shown, 1 when
// the book cannot be read (each said as pack::readArguments and
// readBookFileForCommand say it).
std::variant<BookCommand, int> openBookCommand(const cli::CommandLine& line, pack::Arguments args);

}  // namespace inspect
