#include "tools/pack/inspect/text_view.h"

#include <cstdio>
#include <string>

#include "content/layout.h"

namespace inspect {
namespace {

void appendGlyph(std::string& out, uint8_t g) {
    if (g == '\\') {
        out += "\\\\";
    } else if (g >= 32 && g <= 126) {
        out += static_cast<char>(g);
    } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", g);
        out += escaped;
    }
}

}  // namespace

TextView viewText(const std::vector<uint8_t>& text) {
    TextView view;
    view.lines.emplace_back();
    bool marked = false;
    bool bracketOpen = false;  // a marked run goes on over line breaks
    int taken = 0;
    auto closeBracket = [&] {
        if (bracketOpen) {
            view.lines.back() += ']';
            bracketOpen = false;
        }
    };
    for (uint8_t b : text) {
        if (b == END_OF_TEXT || taken == MAX_TEXT) {
            break;
        }
        ++taken;
        if (b == 13) {
            closeBracket();
            view.lines.emplace_back();
        } else if (b == 10) {
            continue;
        } else if (b == ' ') {
            closeBracket();
            marked = false;
            view.lines.back() += ' ';
        } else if (b == '@') {
            closeBracket();
            view.lines.back() += ' ';
            marked = true;
            view.markedWords.emplace_back();
        } else {
            if (marked && !bracketOpen) {
                view.lines.back() += '[';
                bracketOpen = true;
            }
            appendGlyph(view.lines.back(), b);
            if (marked) {
                appendGlyph(view.markedWords.back(), b);
            }
        }
    }
    closeBracket();
    std::erase(view.markedWords, std::string());
    return view;
}

std::string glyphString(const std::vector<uint8_t>& glyphs) {
    std::string out;
    for (uint8_t g : glyphs) {
        appendGlyph(out, g);
    }
    return out;
}

}  // namespace inspect
