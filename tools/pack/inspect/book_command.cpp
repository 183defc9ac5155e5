#include "tools/pack/inspect/book_command.h"

#include <optional>
#include <utility>

#include "tools/pack/command_paths.h"

namespace inspect {

namespace {
constexpr int USAGE_STATUS = 2;
constexpr int UNREADABLE_STATUS = 1;
}  // namespace

std::variant<BookCommand, int> openBookCommand(pack::Arguments args, const char* usage,
                                               const char* helpText,
                                               const std::set<std::string>& flagOptions) {
    std::optional<CommandLine> line = parseCommandLine(args, usage, helpText, {}, flagOptions, 1);
    if (!line) {
        return USAGE_STATUS;
    }
    if (line->help) {
        return 0;
    }
    std::string path = pack::bookFileIn(line->positional[0]);
    std::optional<BookFile> file = readBookFileForCommand(path);
    if (!file) {
        return UNREADABLE_STATUS;
    }
    return BookCommand{std::move(*line), std::move(*file), std::move(path)};
}

}  // namespace inspect
