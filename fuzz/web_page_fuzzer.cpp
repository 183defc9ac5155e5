// Any title and book through the web page builder, on the page template and
// front end that folio-pack web packs: the input never opens, closes or
// comments out an element of the page. The first byte gives the title's
// length; the book follows it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "tools/pack/web/page_builder.h"

namespace {

std::string readText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        __builtin_trap();  // no template: nothing would be tested
    }
    return text;
}

// How often each markup that starts or ends an element or a comment stands in
// the page, in any case.
std::vector<size_t> markupCounts(std::string page) {
    std::transform(page.begin(), page.end(), page.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<size_t> counts;
    for (const char* markup : {"<script", "</script", "<!--", "-->", "<title", "</title", "<style",
                               "</style", "<textarea", "<plaintext", "<![cdata["}) {
        size_t count = 0;
        for (size_t at = page.find(markup); at != std::string::npos;
             at = page.find(markup, at + 1)) {
            ++count;
        }
        counts.push_back(count);
    }
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const web::PageParts parts = [] {
        web::PageParts p;
        p.pageTemplate = readText(FOLIO_WEB_PAGE_TEMPLATE);
        p.frontEnd = readText(FOLIO_WEB_FRONT_END);
        p.viewerLoader = {'/', '/', ' ', 'l'};
        p.viewerCode = {0, 'a', 's', 'm'};
        return p;
    }();
    static const std::vector<size_t> plain =
        markupCounts(web::buildPage(parts, std::span<const uint8_t>(), 0, ""));
    if (size == 0) {
        return 0;
    }
    const size_t titleLength = std::min<size_t>(bytes[0], size - 1);
    const std::string title(reinterpret_cast<const char*>(bytes + 1), titleLength);
    const std::span<const uint8_t> book(bytes + 1 + titleLength, size - 1 - titleLength);
    const std::string page = web::buildPage(parts, book, static_cast<int64_t>(size) - 3, title);
    if (markupCounts(page) != plain) {
        __builtin_trap();  // the title or the book added markup to the page
    }
    return 0;
}
