// A book as one web page: the page template with the viewer's loader and
// code, the front end and the book put in, the binary parts gzip-compressed
// (the browser's DecompressionStream inflates them) and in base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace web {

struct PageParts {
    // With @TITLE@, @DESCRIPTION@, @ICON@, @READER_PAGES@, @VIEWER_LOADER@,
    // @VIEWER_CODE@, @BOOK_TIME@, @BOOK@ and @FRONT_END@, each as often as
    // the page needs it.
    std::string pageTemplate;
    std::string frontEnd;  // the front end's scripts, in order
    std::vector<uint8_t> viewerLoader;
    std::vector<uint8_t> viewerCode;
    std::vector<uint8_t> icon;  // SVG
};

// What the page says of its book.
struct PageText {
    std::string title;
    std::string description;  // for search engines and link previews
    std::string readerPages;  // readerPagesJson
};

// The bytes gzip-compressed. Throws std::runtime_error when zlib fails.
std::vector<uint8_t> gzip(std::span<const uint8_t> bytes);

// The calls into zlib that compressing makes. A test or a fuzzer can make
// either fail as zlib fails it (out of memory as it starts) and see that no
// page is made; a program sets no hook and every call runs.
enum class CompressionCall {
    start,     // the compressor's state and window
    compress,  // all the bytes at once
};
// Asked before each call: Z_OK lets it run, a zlib error status fails it with
// that.
using CompressionFaultHook = int (*)(CompressionCall call);
// Null (the default) lets every call run.
void setCompressionFaultHook(CompressionFaultHook hook);

std::string base64(std::span<const uint8_t> bytes);
// Text as HTML element content: &, <, > and quotes as entities.
std::string htmlEscaped(const std::string& text);

// The page. bookTime: the book file's last-write time (seconds since 1970),
// which the viewer in the page checks as it checks the file's. Throws
// std::invalid_argument when the template lacks a placeholder, and
// std::runtime_error when a part cannot be compressed.
std::string buildPage(const PageParts& parts, std::span<const uint8_t> book, int64_t bookTime,
                      const PageText& text);

}  // namespace web
