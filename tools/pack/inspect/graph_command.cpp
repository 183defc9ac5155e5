// folio-pack graph DATA: the pages and their links as a Graphviz digraph.
// Buttons are solid edges labelled with their label, invisible hotspots
// dashed; a target outside the book is drawn in red to the page the viewer
// shows instead; pages out of reach from page 0 are dashed boxes.
#include <cstdio>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/text_view.h"

namespace pack {
namespace {

std::string dotString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";  // DOT's own line break
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// The page's first row of text, shortened: what names a page to its author.
std::string caption(const book::Page& page) {
    if (!page.text) {
        return "";
    }
    for (const std::string& line : inspect::viewText(*page.text).lines) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) {
            continue;
        }
        // Marked words lose their brackets, and runs of spaces close up.
        std::string text;
        for (char c : line.substr(start)) {
            if (c != '[' && c != ']' && !(c == ' ' && !text.empty() && text.back() == ' ')) {
                text += c;
            }
        }
        return text.size() > 28 ? text.substr(0, 27) + "..." : text;
    }
    return "";
}

}  // namespace

const cli::CommandLine& graphLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "graph",
        "  writes the book's pages and their links as a Graphviz DOT graph on standard\n"
        "  output (dot -Tsvg draws it); pages no link reaches are marked\n",
        {});
    return line;
}

int graphCommand(Arguments args) {
    auto opened = inspect::openBookCommand(graphLine(), args);
    if (const int* status = std::get_if<int>(&opened)) {
        return *status;
    }
    const inspect::BookFile& file = std::get<inspect::BookCommand>(opened).file;
    const book::Book& book = file.book;
    int pageCount = static_cast<int>(book.pages.size());
    std::vector<bool> reached = inspect::reachablePages(book);
    std::printf("digraph book {\n  node [shape=box, fontname=\"monospace\"];\n");
    for (int k = 0; k < pageCount; ++k) {
        std::string label = "page " + std::to_string(k);
        std::string text = caption(book.pages[static_cast<size_t>(k)]);
        if (!text.empty()) {
            label += "\n" + text;
        }
        std::printf("  p%d [label=%s%s];\n", k, dotString(label).c_str(),
                    reached[static_cast<size_t>(k)] ? "" : ", style=dashed");
    }
    for (int k = 0; k < pageCount; ++k) {
        const auto& hotspots = book.pages[static_cast<size_t>(k)].hotspots;
        for (size_t i = 0; i < hotspots.size(); ++i) {
            const book::HotspotEntry& h = hotspots[i];
            int shows = inspect::effectiveTarget(h.target, pageCount);
            std::string label =
                h.kind == BUTTON_KIND ? inspect::glyphString(h.label) : "area " + std::to_string(i);
            std::string style = h.kind == BUTTON_KIND ? "" : ", style=dashed";
            if (shows != h.target) {
                label += " (target " + std::to_string(h.target) + ")";
                style += ", color=red, fontcolor=red";
            }
            std::printf("  p%d -> p%d [label=%s%s];\n", k, shows, dotString(label).c_str(),
                        style.c_str());
        }
    }
    std::printf("}\n");
    return 0;
}

}  // namespace pack
