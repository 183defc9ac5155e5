// A problem found in a book: what a reader would meet, where, and how bad.
#pragma once

#include <string>
#include <string_view>

namespace inspect {

enum class Severity {
    error,    // outside the layout, refused or corrected by the viewer, or content lost
    warning,  // the viewer shows it, but a reader is likely to trip over it
    note      // worth knowing about the book, often meant so
};

struct Finding {
    Finding() = default;
    Finding(Severity severity_, std::string code_, int page_, int hotspot_, std::string message_)
        : severity(severity_),
          code(std::move(code_)),
          page(page_),
          hotspot(hotspot_),
          message(std::move(message_)) {}

    Severity severity = Severity::error;
    std::string code;  // stable, one word with dashes: see docs/inspect-json.md
    int page = -1;     // -1: the head of the file
    int hotspot = -1;  // -1: the page as a whole
    std::string message;
    std::string hotspotName;  // "'Next page'" for a button, when the finding names it so
};

inline std::string_view severityName(Severity s) {
    return s == Severity::error ? "error" : s == Severity::warning ? "warning" : "note";
}

// "page 3, hotspot 1: message", "page 0, 'Next page': message", "head: message".
std::string describe(const Finding& f);

}  // namespace inspect
