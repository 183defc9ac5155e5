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
    std::string pageTemplate;  // with @TITLE@, @VIEWER_LOADER@, @VIEWER_CODE@, @BOOK@, @BOOK_TIME@,
                               // @FRONT_END@
    std::string frontEnd;
    std::vector<uint8_t> viewerLoader;
    std::vector<uint8_t> viewerCode;
};

std::vector<uint8_t> gzip(std::span<const uint8_t> bytes);
std::string base64(std::span<const uint8_t> bytes);
// Text as HTML element content: &, <, > and quotes as entities.
std::string htmlEscaped(const std::string& text);

// The page. bookTime: the book file's last-write time (seconds since 1970),
// which the viewer in the page checks as it checks the file's. Throws
// std::invalid_argument when the template lacks a placeholder.
std::string buildPage(const PageParts& parts, std::span<const uint8_t> book, int64_t bookTime,
                      const std::string& title);

}  // namespace web
