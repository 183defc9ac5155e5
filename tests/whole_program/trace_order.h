// Reading a machine trace in tests: where lines with a prefix stand, and what
// follows a given point.
#pragma once

#include <string>
#include <vector>

namespace trace_order {

inline bool startsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// The index of the n-th line (from 1) that starts with prefix; -1 if none.
inline int nth(const std::vector<std::string>& lines, const std::string& prefix, int n = 1) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (startsWith(lines[i], prefix) && --n == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The index of the last line that starts with prefix; -1 if none.
inline int last(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = lines.size(); i-- > 0;) {
        if (startsWith(lines[i], prefix)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline int count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) {
        n += startsWith(line, prefix) ? 1 : 0;
    }
    return n;
}

// The lines after index, without those starting with skip (e.g. text output).
inline std::vector<std::string> after(const std::vector<std::string>& lines, int index,
                                      const std::string& skip = "\x01") {
    std::vector<std::string> rest;
    for (size_t i = static_cast<size_t>(index + 1); i < lines.size(); ++i) {
        if (!startsWith(lines[i], skip)) {
            rest.push_back(lines[i]);
        }
    }
    return rest;
}

// True when each line of got starts with the prefix at the same place.
inline bool matchPrefixes(const std::vector<std::string>& got,
                          const std::vector<std::string>& prefixes) {
    if (got.size() != prefixes.size()) {
        return false;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        if (!startsWith(got[i], prefixes[i])) {
            return false;
        }
    }
    return true;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

}  // namespace trace_order
