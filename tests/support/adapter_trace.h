// The machine trace read back as the adapter operations that made it: window
// moves and whole DAC entries (an index, then each entry's three data bytes). Anything else is kept
// as its line, so that a stray call shows up in a comparison.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace adapter_trace {

struct Event {
    enum Kind { WINDOW, DAC, OTHER } kind;
    int32_t value = 0;    // WINDOW: the position; DAC: the index
    uint8_t rgb[3] = {};  // DAC: red, green, blue
    std::string line;     // OTHER

    bool operator==(const Event& o) const {
        return kind == o.kind && value == o.value && rgb[0] == o.rgb[0] && rgb[1] == o.rgb[1] &&
               rgb[2] == o.rgb[2] && line == o.line;
    }
    friend void PrintTo(const Event& e, std::ostream* os) {
        switch (e.kind) {
            case WINDOW:
                *os << "window " << e.value;
                break;
            case DAC:
                *os << "dac " << e.value << " = " << int{e.rgb[0]} << "," << int{e.rgb[1]} << ","
                    << int{e.rgb[2]};
                break;
            case OTHER:
                *os << "'" << e.line << "'";
                break;
        }
    }
};

inline Event window(int32_t position) {
    return {Event::WINDOW, position, {}, {}};
}
inline Event dac(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return {Event::DAC, index, {r, g, b}, {}};
}

namespace detail {
inline bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}
// "OUT 03C9 2D" -> 0x2D; -1 when the line is not a write to that port.
inline int32_t outValue(const std::string& line, const char* port) {
    std::string prefix = std::string("OUT ") + port + " ";
    if (!startsWith(line, prefix.c_str())) {
        return -1;
    }
    return static_cast<int32_t>(std::strtol(line.c_str() + prefix.size(), nullptr, 16));
}
}  // namespace detail

inline std::vector<Event> parse(const std::vector<std::string>& lines, size_t from = 0) {
    std::vector<Event> events;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (detail::startsWith(line, "INT 10 AX=4F05")) {
            size_t dx = line.find("DX=");
            if (dx != std::string::npos) {
                events.push_back(window(std::strtol(line.c_str() + dx + 3, nullptr, 16)));
                continue;
            }
        }
        int32_t index = detail::outValue(line, "03C8");
        if (index >= 0) {
            // The DAC moves on after each blue: the data bytes that follow,
            // three at a time, are entries index, index + 1, ...
            size_t next = i + 1;
            for (; next + 2 < lines.size(); next += 3, ++index) {
                int32_t r = detail::outValue(lines[next], "03C9");
                int32_t g = detail::outValue(lines[next + 1], "03C9");
                int32_t b = detail::outValue(lines[next + 2], "03C9");
                if (r < 0 || g < 0 || b < 0) {
                    break;
                }
                events.push_back(dac(index & 0xFF, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                     static_cast<uint8_t>(b)));
            }
            if (next > i + 1) {
                i = next - 1;
                continue;
            }
        }
        events.push_back({Event::OTHER, 0, {}, line});
    }
    return events;
}

}  // namespace adapter_trace
