// folio-pack render DATA --page N -o FILE.png: one page as the viewer shows it.
#include <charconv>
#include <cstdio>
#include <string>

#include "content/layout.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/png/png_image.h"

namespace pack {

const cli::CommandLine& renderLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "render", "  draws page N (counted from 0) exactly as the viewer shows it into a PNG\n",
        {{0, "page", "N", "the page", "a page number", true},
         {'o', "output", "FILE.png", "the picture to write", "a file", true}});
    return line;
}

int renderCommand(Arguments args) {
    auto read = readArguments(renderLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    const std::string pageText = *words.value("page");
    const std::string output = *words.value("output");
    const std::string& data = words.operands[0];
    int page = -1;
    auto [end, error] = std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
    if (error != std::errc() || end != pageText.data() + pageText.size()) {
        std::fprintf(stderr, "folio-pack: --page needs a page number, not \"%s\"\n%s\n",
                     pageText.c_str(), cli::usageLine(renderLine()).c_str());
        return USAGE_STATUS;
    }
    try {
        // Refuses what cannot be a book, and a file too large to be one,
        // before the virtual PC is started on it.
        inspect::readBookFile(data);
        inspect::ViewerPages viewer(data);
        if (page < 0 || page >= viewer.pageCount()) {
            std::fprintf(stderr, "folio-pack: %s has pages 0 to %d; there is no page %d\n",
                         data.c_str(), viewer.pageCount() - 1, page);
            return 1;
        }
        inspect::RgbFrame frame = viewer.show(page);
        png::writeRgb(output, SCREEN_WIDTH, SCREEN_HEIGHT, frame.rgb, {data});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folio-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
