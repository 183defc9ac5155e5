#include "tools/input/quoted.h"

#include <cstdint>
#include <cstdio>

namespace input {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text, 0 when
// it is not one (overlong, a surrogate, past U+10FFFF, cut short).
size_t utf8Length(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendHex(std::string& out, uint8_t byte) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
}

// text escaped; false when something needed an escape.
bool appendEscaped(std::string& out, std::string_view text, char quote) {
    bool plain = true;
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<uint8_t>(text[at]);
        const size_t length = utf8Length(text.substr(at));
        if (length == 0) {
            appendHex(out, byte);
            plain = false;
            ++at;
            continue;
        }
        if (length == 1) {
            const char* named = byte == '\n'   ? "\\n"
                                : byte == '\t' ? "\\t"
                                : byte == '\r' ? "\\r"
                                : byte == '\\' ? "\\\\"
                                               : nullptr;
            if (quote != '\0' && byte == static_cast<uint8_t>(quote)) {
                out += '\\';
                out += quote;
            } else if (named != nullptr) {
                out += named;
                plain = plain && byte == '\\';
            } else if (byte < 0x20 || byte == 0x7F) {
                appendHex(out, byte);
                plain = false;
            } else {
                out += static_cast<char>(byte);
            }
        } else if (length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) {
            // U+0080 to U+009F: controls a terminal may act on (CSI is 9B).
            appendHex(out, byte);
            appendHex(out, static_cast<uint8_t>(text[at + 1]));
            plain = false;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return plain;
}

// The longest start of text of at most maxBytes that ends between two
// characters.
std::string_view cut(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

std::string quoted(std::string_view text, char quote, size_t maxBytes) {
    const std::string_view shown = cut(text, maxBytes);
    std::string out(1, quote);
    appendEscaped(out, shown, quote);
    out += quote;
    if (shown.size() < text.size())
        out += "...";
    return out;
}

std::string escaped(std::string_view text, size_t maxBytes) {
    const std::string_view shown = cut(text, maxBytes);
    std::string out;
    if (appendEscaped(out, shown, '\0') && shown.size() == text.size())
        return std::string(text);
    // A backslash is escaped only where something else is, so that an
    // ordinary name reads as it stands.
    if (shown.size() < text.size())
        out += "...";
    return out;
}

}  // namespace input
