// folio-pack inspect DATA [--json]: what a book holds, page by page.
#include <cstdio>
#include <string>

#include "tools/output/standard_streams.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_json.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/text_view.h"

namespace pack {
namespace {

// "0-17, 20, 22-229" for the indices with a use.
std::string indexRanges(const std::vector<int>& use) {
    std::string out;
    // Each turn either steps over one unused index or writes one whole run and goes on behind it.
    // The vector must have at least 256 entries.
    for (int i = 0; i < 256;) {
        if (use[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        int j = i;
        // The bound is tested first, so that a run reaching 255 does not read past the end.
        while (j + 1 < 256 && use[static_cast<size_t>(j) + 1] > 0) {
            ++j;
        }
        // The longest piece, such as ", 100-255", is 9 characters and the closing zero, so it
        // fits.
        char range[16];
        // A run of one uses the short format, which leaves the last argument unread; printf allows
        // that.
        std::snprintf(range, sizeof range, j > i ? "%s%d-%d" : "%s%d", out.empty() ? "" : ", ", i,
                      j);
        out += range;
        i = j + 1;
    }
    return out;
}

// The book's pages and file.pages are read with the same index k, so the two lists must run in
// parallel.
void printPage(const inspect::BookFile& file, size_t k) {
    const book::Page& page = file.book.pages[k];
    const inspect::PageRecord& record = file.pages[k];
    int pageCount = static_cast<int>(file.book.pages.size());
    std::printf("\npage %zu at offset %d%s\n", k, record.offset,
                record.complete ? "" : " (incomplete)");
    // A page without text is told apart from a page whose text is empty; the latter is shown with
    // its byte and row counts.
    if (!page.text) {
        std::printf("  text: none\n");
    } else {
        inspect::TextView view = inspect::viewText(*page.text);
        std::printf("  text: %s, %s\n", pack::counted(page.text->size(), "byte").c_str(),
                    pack::counted(view.lines.size(), "row").c_str());
        for (const std::string& line : view.lines) {
            std::printf("    | %s\n", line.c_str());
        }
        if (!view.markedWords.empty()) {
            std::printf("  marked words:");
            for (const std::string& word : view.markedWords) {
                std::printf(" %s", word.c_str());
            }
            std::printf("\n");
        }
    }
    std::printf("  hotspots: %zu\n", page.hotspots.size());
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        const book::HotspotEntry& h = page.hotspots[i];
        // The stored target is always printed, and the page the viewer shows is added only when it
        // differs, so a reader sees both what the file says and what happens.
        int shows = inspect::effectiveTarget(h.target, pageCount);
        std::string target = std::to_string(h.target);
        if (shows != h.target) {
            target += " (shows page " + std::to_string(shows) + ")";
        }
        // The two spaces after "area" bring it to the width of "button", so the columns line up.
        std::printf("    %zu: %s -> page %s, rect (%d, %d) to (%d, %d)", i,
                    h.kind == BUTTON_KIND ? "button" : "area  ", target.c_str(), h.x1, h.y1, h.x2,
                    h.y2);
        // Kind 1 is the plain area and needs no remark. Any other kind that is not a button is
        // also listed as an area, with its number added so that it does not go unnoticed.
        if (h.kind == BUTTON_KIND) {
            std::printf(", label \"%s\"", inspect::glyphString(h.label).c_str());
        } else if (h.kind != 1) {
            std::printf(", kind %d", h.kind);
        }
        std::printf("\n");
    }
    std::vector<int> use = inspect::paletteUse(page);
    // Counts the entries that occur at all, not how often: uses of 5, 0 and 2 make two entries.
    int used = 0;
    for (int count : use) {
        used += count > 0 ? 1 : 0;
    }
    std::printf("  palette entries in use by the picture: %d (%s)\n", used,
                indexRanges(use).c_str());
}

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const cli::CommandLine& inspectLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "inspect", "  shows what a book holds, page by page: text, hotspots, palette use\n",
        {{0, "json", "", "the same as JSON (" + documentPath("inspect-json.md") + ")", ""}});
    return line;
}

// Opening the book gives either an exit status, which is passed on as it is, or the command with
// its book. The references taken below point into opened, which must live until the function
// returns. With --json the whole report is one document, so nothing else may be printed to
// standard output on that path.
int inspectCommand(Arguments args) {
    auto opened = inspect::openBookCommand(inspectLine(), args);
    if (const int* status = std::get_if<int>(&opened)) {
        return *status;
    }
    const inspect::BookCommand& command = std::get<inspect::BookCommand>(opened);
    const inspect::BookFile& file = command.file;
    const std::string& path = command.path();
    if (command.words.has("json")) {
        // Strings that are not valid UTF-8 would make dump throw by default; with replace, the bad
        // bytes come out as the replacement character and the report is still written.
        std::string text =
            inspect::bookJson(file, path)
                .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        output::writeStandardOutput(text + "\n");
        return 0;
    }
    // This is the page count kept in file.storedPageCount; the loops below go by the pages
    // actually held, so the two are separate figures.
    std::printf("%s: %s, page count %d\n", path.c_str(),
                pack::counted(file.fileSize, "byte").c_str(), file.storedPageCount);
    std::printf("page offsets:");
    for (const inspect::PageRecord& record : file.pages) {
        std::printf(" %d", record.offset);
    }
    std::printf("\n");
    for (size_t k = 0; k < file.book.pages.size(); ++k) {
        printPage(file, k);
    }
    if (!file.findings.empty()) {
        std::printf("\noutside the layout (folio-pack check tells more):\n");
        for (const inspect::Finding& f : file.findings) {
            // A string_view need not end in a zero byte, which %s requires, hence the copy into a
            // string. It lives until printf has returned.
            std::printf("  %s: %s\n", std::string(inspect::severityName(f.severity)).c_str(),
                        inspect::describe(f).c_str());
        }
    }
    // Findings do not change the status: a book that could be opened ends with 0 even when
    // problems are listed.
    return 0;
}

}  // namespace pack
