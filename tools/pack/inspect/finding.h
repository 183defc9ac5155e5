// A problem found in a book: what a reader would meet, where, and how bad.
#pragma once

#include <string>
#include <string_view>

namespace inspect {

enum class Severity {
    error,   // outside the layout, refused or corrected by the viewer, or content lost
    warning  // the viewer shows it, but a reader is likely to trip over it
};

struct Finding {
    Severity severity = Severity::error;
    std::string code;  // stable, one word with dashes: see docs/inspect-json.md
    int page = -1;     // -1: the head of the file
    int hotspot = -1;  // -1: the page as a whole
    std::string message;
};

inline std::string_view severityName(Severity s) {
    return s == Severity::error ? "error" : "warning";
}

// "page 3, hotspot 1: message", "head: message".
std::string describe(const Finding& f);

}  // namespace inspect
