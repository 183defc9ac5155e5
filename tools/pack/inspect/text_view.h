// Page text and labels as a person reads them: glyph numbers shown as
// characters, lines split where the viewer breaks them, marked words picked
// out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

// A stretch of one row: a marked word (or the part of it on this row) or
// ordinary text.
struct TextRun {
    std::vector<uint8_t> glyphs;
    int markedWord = -1;  // which marked word of the text, counted from 0; -1 for ordinary text
};
using TextRow = std::vector<TextRun>;

// The rows as the viewer draws them: 13 breaks the row, 10 is skipped, "@"
// starts a marked word (drawn as a space) that a space ends, END_OF_TEXT or
// MAX_TEXT positions end the text. A marked word goes on over a row break.
std::vector<TextRow> textRows(const std::vector<uint8_t>& text);

struct TextView {
    // The rows as drawn; a marked word is shown in [brackets].
    std::vector<std::string> lines;
    std::vector<std::string> markedWords;
};

// The text's rows (textRows) as lines.
TextView viewText(const std::vector<uint8_t>& text);

// Glyph numbers 32 to 126 as their characters, others as \xNN, a backslash
// as \\.
std::string glyphString(const std::vector<uint8_t>& glyphs);

}  // namespace inspect
