// Any title, description and book through the web page builder, on the page
// template and front end that folio-pack web packs, the book's words in the
// page as the reader's text: the input never opens, closes or comments out
// an element of the page. The first byte names a call into zlib that fails
// as zlib fails it, counted from 1 over the page's compressions (the viewer's
// loader, its code, the book: a start and a compression each; 0 or past the
// last fails none): a page whose compression failed is never made. The next
// byte gives the title's length, the next after the title the description's;
// a compact book (fuzz/compact_book.h) follows.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "fuzz/compact_book.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/web/page_builder.h"
#include "tools/pack/web/reader_pages.h"

namespace {

std::string readText(const std::string& name) {
    const std::string path = std::string(FOLIO_WEB_FOLDER) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        __builtin_trap();  // no template: nothing would be tested
    }
    return text;
}

int failingCall = 0;
int callsMade = 0;

int failTheNamedCall(web::CompressionCall call) {
    if (++callsMade != failingCall) {
        return Z_OK;
    }
    return call == web::CompressionCall::start ? Z_MEM_ERROR : Z_BUF_ERROR;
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
        p.pageTemplate = readText("page.html");
        // The front end's scripts in the order folio-pack web puts them in.
        for (const char* script : {"page_layout.js", "reader_aids.js", "front_end.js"}) {
            p.frontEnd += readText(script);
        }
        p.viewerLoader = {'/', '/', ' ', 'l'};
        p.viewerCode = {0, 'a', 's', 'm'};
        p.icon = {'<', 's', 'v', 'g', '/', '>'};
        return p;
    }();
    // Glyph g shows as character g, so that a book's text can spell any
    // markup; the rest as box drawing.
    static const web::GlyphCharacters characters = [] {
        web::GlyphCharacters c{};
        for (size_t g = 0; g < c.size(); ++g) {
            c[g] = g < 128 ? static_cast<char32_t>(g) : static_cast<char32_t>(0x2500 + g);
        }
        return c;
    }();
    static const std::vector<size_t> plain = markupCounts(
        web::buildPage(parts, std::span<const uint8_t>(), 0, web::PageText{"", "", "[]"}));
    static fuzz_book::ExpandedBook book;
    static inspect::BookFile file;
    size_t at = std::min<size_t>(1, size);
    auto text = [&] {
        const size_t length = at < size ? std::min<size_t>(bytes[at], size - at - 1) : 0;
        std::string taken(reinterpret_cast<const char*>(bytes + std::min(at + 1, size)), length);
        at = std::min(at + 1 + length, size);
        return taken;
    };
    web::PageText page;
    page.title = text();
    page.description = text();
    const std::span<const uint8_t> compact(bytes + at, size - at);
    book.load(compact);
    inspect::readBook(book.whole(), file);
    page.readerPages = web::readerPagesJson(file, characters);
    web::setCompressionFaultHook(failTheNamedCall);
    failingCall = size > 0 ? bytes[0] : 0;
    callsMade = 0;
    std::string built;
    try {
        built = web::buildPage(parts, compact, static_cast<int64_t>(size) - 3, page);
    } catch (const std::runtime_error&) {
        if (callsMade != failingCall) {
            __builtin_trap();  // a page refused with every call run
        }
        return 0;
    }
    if (failingCall >= 1 && failingCall <= callsMade) {
        __builtin_trap();  // a failed compression made a page
    }
    if (markupCounts(built) != plain) {
        __builtin_trap();  // the input added markup to the page
    }
    return 0;
}
