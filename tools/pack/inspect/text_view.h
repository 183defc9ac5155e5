// Page text and labels as a person reads them: glyph numbers shown as
// characters, lines split where the viewer breaks them, marked words picked
// out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

struct TextView {
    // The rows as drawn; a marked word is shown in [brackets].
    std::vector<std::string> lines;
    std::vector<std::string> markedWords;
};

// Walks the text as the viewer draws it: 13 breaks the row, 10 is skipped,
// "@" starts a marked word (drawn as a space) that a space ends, END_OF_TEXT
// or MAX_TEXT positions end it.
TextView viewText(const std::vector<uint8_t>& text);

// Glyph numbers 32 to 126 as their characters, others as \xNN, a backslash
// as \\.
std::string glyphString(const std::vector<uint8_t>& glyphs);

}  // namespace inspect
