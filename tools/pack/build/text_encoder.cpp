/*
 * Turns UTF-8 text into the glyph numbers a book stores, while filling the book's own font with
 * the glyphs those numbers need. The constructor sets up one of two schemes: the font's own
 * numbering, or ASCII and Latin-1 at their code values with other characters given spare numbers
 * as they first appear. encodeText and encodeLabel both go through glyphNumber, so under the
 * second scheme all texts and labels share the spare numbers, and the font is complete only after
 * the last of them is encoded.
 */
#include "tools/pack/build/text_encoder.h"
#include "tools/input/quoted.h"

#include <algorithm>
#include <cstring>

#include "tools/pack/build/utf8.h"

namespace pack {
namespace {

constexpr uint8_t LINE_BREAK = 13;
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t SPACE = 32;
constexpr uint8_t MARK = 64;            // "@"
constexpr uint8_t SKIPPED = LINE_FEED;  // in page text, the viewer passes over it
constexpr char32_t FIRST_ASCII = 0x20, LAST_ASCII = 0x7E;
constexpr char32_t FIRST_LATIN1 = 0xA0, LAST_LATIN1 = 0xFF;

// The character whose code equals END_OF_TEXT is left out, since its byte would end the page; it
// takes a spare number like other characters.
bool keepsOwnNumber(char32_t c) {
    return ((c >= FIRST_ASCII && c <= LAST_ASCII) || (c >= FIRST_LATIN1 && c <= LAST_LATIN1)) &&
           c != END_OF_TEXT;
}

// Gives 63 numbers: 128 to 159, then 127, then 1 to 31 without the two line-end codes, and 0 last.
// Reversing the list lets pop_back hand out 128 first, cheaply.
std::vector<uint8_t> numbersForOtherCharacters() {
    std::vector<uint8_t> numbers;
    for (int n = 128; n <= 159; ++n)
        numbers.push_back(static_cast<uint8_t>(n));
    numbers.push_back(127);
    for (int n = 1; n <= 31; ++n) {
        if (n != LINE_FEED && n != LINE_BREAK)
            numbers.push_back(static_cast<uint8_t>(n));
    }
    numbers.push_back(0);
    std::reverse(numbers.begin(), numbers.end());  // taken from the back
    return numbers;
}

// What the viewer makes of a glyph number in page text, when it does not
// draw its glyph; nullptr when it does.
const char* steering(uint8_t number) {
    switch (number) {
        case LINE_BREAK:
            return "which the viewer takes as a line end in page text";
        case SKIPPED:
            return "which the viewer passes over in page text";
        case MARK:
            return "which the viewer takes as the \"@\" that marks a word";
        case END_OF_TEXT:
            return "where the viewer ends a page's text: nothing after it shows";
        default:
            return nullptr;
    }
}

}  // namespace

TextEncoder::TextEncoder(const PsfFont& font, std::string fontName, GlyphNumbers numbers)
    : font_(font), fontName_(std::move(fontName)), numbers_(numbers) {
    // Here the first glyphs are copied to their own positions at once; freeNumbers_ and numberOf_
    // stay empty and are not consulted.
    if (numbers_ == GlyphNumbers::fonts) {
        uint32_t count =
            std::min<uint32_t>(static_cast<uint32_t>(font_.glyphs.size()), GLYPH_COUNT);
        for (uint32_t g = 0; g < count; ++g)
            copyGlyph(static_cast<uint8_t>(g), g);
        return;
    }
    freeNumbers_ = numbersForOtherCharacters();
    // Characters the font lacks are not entered in numberOf_, so an error comes only if a text
    // really uses one.
    for (char32_t c = 0; c <= LAST_LATIN1; ++c) {
        if (!keepsOwnNumber(c))
            continue;
        auto glyph = font_.glyphOf.find(c);
        if (glyph != font_.glyphOf.end()) {
            copyGlyph(static_cast<uint8_t>(c), glyph->second);
            numberOf_.emplace(c, static_cast<uint8_t>(c));
        }
    }
    // A space needs no glyph: an empty cell draws the same.
    numberOf_.emplace(U' ', SPACE);
}

// Glyphs lie one after another, GLYPH_HEIGHT bytes each: number 65 starts at 65 * 16 = 1040.
void TextEncoder::copyGlyph(uint8_t number, uint32_t psfGlyph) {
    std::memcpy(&bookFont_[number * GLYPH_HEIGHT], font_.glyphs[psfGlyph].data(), GLYPH_HEIGHT);
}

uint8_t TextEncoder::fontsGlyphNumber(char32_t c, int line) const {
    auto glyph = font_.glyphOf.find(c);
    if (glyph == font_.glyphOf.end()) {
        if (c == U' ')
            return SPACE;  // as in any book: an empty cell
        throw TextError(line, describeCharacter(c) + " is not in the font " + fontName_);
    }
    // A PSF font may hold more glyphs than one byte can number, so a character can be in the font
    // and still out of reach.
    if (glyph->second >= static_cast<uint32_t>(GLYPH_COUNT)) {
        throw TextError(line, describeCharacter(c) + " is glyph " + std::to_string(glyph->second) +
                                  " of the font " + fontName_ + "; a book holds its first " +
                                  std::to_string(GLYPH_COUNT));
    }
    return static_cast<uint8_t>(glyph->second);
}

// Under the scheme with spare numbers this changes the encoder: a new character takes a number and
// its glyph is copied, and later uses get the same number. The order of encoding therefore decides
// which number a character has.
uint8_t TextEncoder::glyphNumber(char32_t c, int line) {
    if (numbers_ == GlyphNumbers::fonts)
        return fontsGlyphNumber(c, line);
    auto known = numberOf_.find(c);
    if (known != numberOf_.end()) {
        return known->second;
    }
    auto glyph = font_.glyphOf.find(c);
    // A character that keeps its own number was entered by the constructor if the font has it, so
    // one that arrives here is missing and must not use up a spare number.
    if (glyph == font_.glyphOf.end() || keepsOwnNumber(c)) {
        throw TextError(line, describeCharacter(c) + " is not in the font " + fontName_);
    }
    if (freeNumbers_.empty()) {
        throw TextError(line, "the book uses too many characters beyond ASCII and Latin-1 (at " +
                                  describeCharacter(c) + "): a book font holds 256 glyphs");
    }
    // Taken only after the checks above, so a character that fails costs no number.
    uint8_t number = freeNumbers_.back();
    freeNumbers_.pop_back();
    copyGlyph(number, glyph->second);
    numberOf_.emplace(c, number);
    return number;
}

std::vector<uint8_t> TextEncoder::encodeText(std::string_view utf8, const TextWarning& warn) {
    std::vector<uint8_t> bytes;
    int line = 0;
    int column = 0;
    // Where the current line left the screen: the text from there on.
    std::optional<size_t> overflowFrom;
    // An overlong line is reported at its end, not where it crosses the edge, because only then is
    // its full width known for the message.
    auto endLine = [&](size_t lineEnd) {
        if (!overflowFrom)
            return;
        std::string_view cut = utf8.substr(*overflowFrom, lineEnd - *overflowFrom);
        throw TextError(line, "the text runs " + std::to_string(column - GRID_COLUMNS) +
                                  (column - GRID_COLUMNS == 1 ? " column" : " columns") +
                                  " past the " + std::to_string(GRID_COLUMNS) +
                                  " of the screen: this line is " + std::to_string(column) +
                                  " columns, and " + input::quoted(cut) + " is cut off");
    };
    for (size_t at = 0; at < utf8.size();) {
        size_t characterStart = at;
        std::optional<char32_t> c = nextCharacter(utf8, at);
        if (!c) {
            throw TextError(line, "the text is not valid UTF-8");
        }
        // CR LF, a lone CR and a lone LF each count as one line end and are stored as the same two
        // bytes.
        if (*c == U'\r' || *c == U'\n') {
            endLine(characterStart);
            if (*c == U'\r' && at < utf8.size() && utf8[at] == '\n')
                ++at;
            bytes.push_back(LINE_BREAK);
            bytes.push_back(LINE_FEED);
            ++line;
            column = 0;
            continue;
        }
        // Tested for characters but not for line ends, so text that fills the last row may still
        // close it with a line end.
        if (line >= GRID_ROWS) {
            throw TextError(line, "the text runs past the " + std::to_string(GRID_ROWS) +
                                      " rows of the screen");
        }
        // A tab is spaces to the next multiple of TAB_COLUMNS, as a terminal
        // shows it.
        int cells = *c == U'\t' ? TAB_COLUMNS - column % TAB_COLUMNS : 1;
        // Were TAB_COLUMNS 8, a tab at column 10 would give 8 - 10 % 8 = 6 spaces, and one at
        // column 16 a full 8.
        for (int k = 0; k < cells; ++k) {
            // An "@" is written as MARK without asking the font, so it needs no glyph and brings
            // no warning. Another character whose glyph happens to have that number does get one.
            uint8_t number = *c == U'@' ? MARK : glyphNumber(*c == U'\t' ? U' ' : *c, line);
            const char* steers = *c == U'@' ? nullptr : steering(number);
            // A tab repeats the same space, so only its first cell may warn.
            if (steers && warn && k == 0) {
                warn(TextError(line, describeCharacter(*c) + " is glyph " + std::to_string(number) +
                                         " of the font, " + steers));
            }
            bytes.push_back(number);
            // Only the first crossing is noted. A tab that straddles the edge counts from its
            // start, so the quoted text begins with the whole tab.
            if (++column > GRID_COLUMNS && !overflowFrom)
                overflowFrom = characterStart;
        }
    }
    // The last line may have no line end after it, so its width is checked here.
    endLine(utf8.size());
    if (bytes.size() > static_cast<size_t>(MAX_TEXT)) {
        throw TextError(line, "the text is " + std::to_string(bytes.size()) +
                                  " bytes (a line end counts 2); a page holds " +
                                  std::to_string(MAX_TEXT));
    }
    return bytes;
}

std::vector<uint8_t> TextEncoder::encodeLabel(std::string_view utf8) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < utf8.size();) {
        std::optional<char32_t> c = nextCharacter(utf8, at);
        if (!c) {
            throw TextError(0, "the label is not valid UTF-8");
        }
        if (*c == U'\r' || *c == U'\n') {
            throw TextError(0, "a label is one line");
        }
        bytes.push_back(glyphNumber(*c, 0));
    }
    // One byte was stored per character, so the byte count is the character count, whatever the
    // UTF-8 length.
    if (bytes.size() > static_cast<size_t>(MAX_LABEL)) {
        throw TextError(0, "the label has " + std::to_string(bytes.size()) +
                               " characters; a button holds " + std::to_string(MAX_LABEL));
    }
    return bytes;
}

}  // namespace pack
