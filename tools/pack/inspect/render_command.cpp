// folio-pack render DATA --page N -o FILE.png: one page as the viewer shows it.
#include <charconv>
#include <cstdio>
#include <string>

#include "content/layout.h"
#include "tools/input/quoted.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/pack/messages.h"
#include "tools/png/png_image.h"

namespace pack {

// Built on the first call and kept, so the reference stays good for both the parsing and the usage
// line printed after a bad page number.
const cli::CommandLine& renderLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "render", "  draws page N (counted from 0) exactly as the viewer shows it into a PNG\n",
        {{0, "page", "N", "the page", "a page number", true},
         {'o', "output", "FILE.png", "the picture to write", "a file", true}});
    return line;
}

int renderCommand(Arguments args) {
    auto read = readArguments(renderLine(), args);
    // An int in place of the words means the command is already settled, and the int is its exit
    // status.
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    // This value and the output below are dereferenced without a test, so the command line must go
    // on refusing a call that lacks either option.
    const std::string pageText = *words.value("page");
    const std::optional<std::string> output = words.value("output");
    int page = -1;
    auto [end, error] = std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 without an error
    // and only the end test refuses it. Empty text and numbers too large for an int set the error.
    // "-1" passes here and is refused by the range test below.
    if (error != std::errc() || end != pageText.data() + pageText.size()) {
        sayError("--page needs a page number, not " + input::quoted(pageText));
        std::fprintf(stderr, "%s\n", cli::usageLine(renderLine()).c_str());
        return USAGE_STATUS;
    }
    const std::string path = bookFileIn(words.operands[0]);
    try {
        checkOutputPlace(*output, {path}, "PNG");
        // Refuses what cannot be a book, and a file too large to be one,
        // before the virtual PC is started on it.
        inspect::readBookFile(path);
        inspect::ViewerPages viewer(path);
        // The range is known only once the viewer has opened the book: with 5 pages, 0 to 4 pass.
        if (page < 0 || page >= viewer.pageCount()) {
            sayError(path + " has pages 0 to " + std::to_string(viewer.pageCount() - 1) +
                     "; there is no page " + std::to_string(page));
            return 1;
        }
        inspect::RgbFrame frame = viewer.show(page);
        png::writeRgb(*output, SCREEN_WIDTH, SCREEN_HEIGHT, frame.rgb, {path});
        std::printf("wrote %s: page %d of %s as the viewer shows it, %d x %d\n", output->c_str(),
                    page, path.c_str(), SCREEN_WIDTH, SCREEN_HEIGHT);
    } catch (const std::exception& e) {
        sayError(describe(e));
        return 1;
    }
    return 0;
}

}  // namespace pack
