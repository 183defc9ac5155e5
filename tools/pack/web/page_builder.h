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

std::vector<uint8_t> gzip(std::span<const uint8_t> bytes);
std::string base64(std::span<const uint8_t> bytes);
// Text as HTML element content: &, <, > and quotes as entities.
std::string htmlEscaped(const std::string& text);

// The page. bookTime: the book file's last-write time (seconds since 1970),
// which the viewer in the page checks as it checks the file's. Throws
// std::invalid_argument when the template lacks a placeholder.
std::string buildPage(const PageParts& parts, std::span<const uint8_t> book, int64_t bookTime,
                      const PageText& text);

}  // namespace web
