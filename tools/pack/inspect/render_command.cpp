// folio-pack render DATA --page N -o FILE.png: one page as the viewer shows it.
#include <charconv>
#include <cstdio>
#include <string>

#include "content/layout.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/command_line.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/png/png_image.h"

namespace pack {

int renderCommand(Arguments args) {
    static constexpr const char USAGE[] = "render DATA --page N -o FILE.png";
    static constexpr const char HELP[] =
        "  draws page N (counted from 0) exactly as the viewer shows it into a PNG\n"
        "  --page N       the page\n"
        "  -o FILE.png    the picture to write\n";
    auto line = inspect::parseCommandLine(args, USAGE, HELP, {"--page", "-o"}, {}, 1);
    if (!line) {
        return 2;
    }
    if (line->help) {
        return 0;
    }
    std::string pageText = line->value("--page").value_or("");
    std::optional<std::string> output = line->value("-o");
    int page = -1;
    auto [end, error] = std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
    if (pageText.empty() || error != std::errc() || end != pageText.data() + pageText.size() ||
        !output) {
        std::fprintf(stderr, "folio-pack: %s\nusage: folio-pack %s\n",
                     output ? "--page needs a page number" : "-o FILE.png is required", USAGE);
        return 2;
    }
    try {
        // Refuses what cannot be a book, and a file too large to be one,
        // before the virtual PC is started on it.
        inspect::readBookFile(line->positional[0]);
        inspect::ViewerPages viewer(line->positional[0]);
        if (page < 0 || page >= viewer.pageCount()) {
            std::fprintf(stderr, "folio-pack: %s has pages 0 to %d; there is no page %d\n",
                         line->positional[0].c_str(), viewer.pageCount() - 1, page);
            return 1;
        }
        inspect::RgbFrame frame = viewer.show(page);
        png::writeRgb(*output, SCREEN_WIDTH, SCREEN_HEIGHT, frame.rgb, {line->positional[0]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folio-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
