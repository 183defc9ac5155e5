// folio-pack render DATA --page N -o FILE.png: one page as the viewer shows it.
#include <charconv>
#include <cstdio>
#include <string>

#include "content/layout.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/command_line.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/pack/messages.h"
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
    const std::string path = bookFileIn(line->positional[0]);
    try {
        checkOutputPlace(*output, {path}, "PNG");
        // Refuses what cannot be a book, and a file too large to be one,
        // before the virtual PC is started on it.
        inspect::readBookFile(path);
        inspect::ViewerPages viewer(path);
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
