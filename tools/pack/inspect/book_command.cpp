/*
 * Gives commands on a single book file their command-line table and their opening. openBookCommand
 * parses the words, turns the operand into the path of the book file and reads it; the first step
 * that ends the command yields an exit status in place of a BookCommand.
 */
#include "tools/pack/inspect/book_command.h"

#include <optional>
#include <utility>

#include "tools/pack/command_paths.h"

namespace inspect {

cli::CommandLine bookCommandLine(const std::string& name, std::string summary,
                                 std::vector<cli::Option> options) {
    cli::CommandLine line;
    line.program = "folio-pack " + name;
    line.operands = "DATA";
    line.minOperands = 1;
    line.maxOperands = 1;
    line.missingOperand = name + " needs a book file";
    line.extraOperand = name + " takes one book file";
    line.summary = std::move(summary);
    line.options = std::move(options);
    return line;
}

std::variant<BookCommand, int> openBookCommand(const cli::CommandLine& line, pack::Arguments args) {
    auto read = pack::readArguments(line, args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    cli::Words words = std::get<cli::Words>(std::move(read));
    std::string path = pack::bookFileIn(words.operands[0]);
    std::optional<BookFile> file = readBookFileForCommand(path);
    if (!file) {
        return pack::FAULT_STATUS;
    }
    // The path is given away only now, because the read above still needed it.
    return BookCommand{std::move(words), std::move(*file), std::move(path)};
}

}  // namespace inspect
