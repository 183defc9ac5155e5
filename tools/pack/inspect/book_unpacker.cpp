/*
 * Takes a read book apart into a folder: a font, PNG pictures and a TOML manifest from which build
 * can make the book again. unpackBook refuses a book without pages, then an Unpacker writes the
 * shared resources and each page, adding to the manifest text as it goes. What the manifest cannot
 * carry over as stored is collected as notes and returned. The plain option decides throughout
 * between a manifest easy to edit and one that keeps shade tables, odd text bytes and area kinds.
 */
#include "tools/pack/inspect/book_unpacker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "content/layout.h"
#include "tools/output/output_batch.h"
#include "tools/output/output_file.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_json.h"
#include "tools/pack/inspect/glyph_characters.h"
#include "tools/pack/inspect/psf_writer.h"
#include "tools/png/png_image.h"
#include "tools/screen/screen_image.h"

namespace inspect {
namespace {

constexpr int16_t DEFAULT_AREA_KIND = 1;  // what build writes for an area
constexpr uint32_t PIECE_WIDTH = 8;
constexpr uint32_t PIECE_HEIGHT = 16;

// Entries are stored blue, green, red and PNG wants red first, hence the offsets 2, 1, 0. All 256
// entries are kept, used or not, so the picture's bytes can stay as indices.
std::vector<png::Rgb> pngPalette(const book::Page& page) {
    std::vector<png::Rgb> out(256);
    for (size_t i = 0; i < 256; ++i) {
        out[i] = {screen::dacComponentTo8Bit(page.palette[i * 3 + 2]),
                  screen::dacComponentTo8Bit(page.palette[i * 3 + 1]),
                  screen::dacComponentTo8Bit(page.palette[i * 3 + 0])};
    }
    return out;
}

// The same id names the page's files, its entry in the manifest and the links to it, so all three
// must come from here.
std::string pageId(int k) {
    std::string id = "p";
    return id += std::to_string(k);
}

// TOML basic-string escapes; newline stays as it is when multiLine.
std::string escaped(const std::string& text, bool multiLine) {
    std::string out;
    for (char ch : text) {
        // Without the cast, bytes from 0x80 up could count as negative and be taken for control
        // characters. As it is they pass unchanged, which keeps UTF-8 sequences whole.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c == '\n' && multiLine) {
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

class Unpacker {
  public:
    // Holds references to the book and to a caller's encoder, which must both outlive it. With no
    // encoder given, encoder_ refers to the object's own.
    Unpacker(const BookFile& file, const std::string& folder, const UnpackOptions& options)
        : file_(file),
          book_(file.book),
          folder_(folder),
          options_(options),
          ownEncoder_(options.compression),
          encoder_(options.encoder != nullptr ? *options.encoder : ownEncoder_) {}

    std::vector<std::string> run() {
        // The errors check finds (bar the time stamp, which build sets) are
        // what build refuses or writes as the viewer takes it.
        for (const Finding& f : checkBook(file_, std::nullopt)) {
            if (f.severity == Severity::error) {
                note(describe(f));
            }
        }
        // Must be filled before the font is written and before any text or label goes through
        // glyphText.
        characters_ = glyphCharacters(book_.font, options_.referenceFont);
        // Creates the outer folder too, so the files written directly into it need no step of
        // their own.
        std::filesystem::create_directories(folder_ + "/pages");
        writePsf2(folder_ + "/font.psf", book_.font, characters_, options_.inputs);
        writeResources();
        manifest_ << "# Taken apart by folio-pack unpack from "
                  << escaped(options_.sourceName, false) << ".\n# folio-pack build "
                  << MANIFEST_NAME
                  << (options_.plain ? " makes the book again, its colours made afresh"
                                     : " makes the same book again")
                  << ".\n\n[book]\nfont = \"font.psf\"\n"
                     "cursor = \"cursor.png\"\nhand = \"hand.png\"\nbuttons = \"buttons.png\"\n";
        if (!options_.plain) {
            manifest_ << "exact = true\n";
        }
        for (size_t k = 0; k < book_.pages.size(); ++k) {
            writePage(static_cast<int>(k));
        }
        // Comes last because each writePage call still adds to the manifest. The string needs a
        // name, as the span below only points into it.
        const std::string text = manifest_.str();
        output::writeFile(folder_ + "/" + MANIFEST_NAME,
                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          {options_.inputs});
        // Moves the notes out, so one Unpacker serves for one run.
        return std::move(notes_);
    }

  private:
    void note(std::string what) { notes_.push_back(std::move(what)); }

    void writeResources() {
        // The pointer images' indices are palette entries of whatever page is
        // shown; they are seen here through page 0's palette.
        std::vector<png::Rgb> palette = pngPalette(book_.pages.at(0));
        // Two images of the same size, the second starting HAND_IMAGE_OFFSET bytes behind the
        // first.
        for (int half = 0; half < 2; ++half) {
            std::vector<uint8_t> indices(book_.cursorImages.begin() + half * HAND_IMAGE_OFFSET,
                                         book_.cursorImages.begin() + half * HAND_IMAGE_OFFSET +
                                             CURSOR_IMAGE_WIDTH * CURSOR_IMAGE_HEIGHT);
            encoder_.write(folder_ + (half == 0 ? "/cursor.png" : "/hand.png"), CURSOR_IMAGE_WIDTH,
                           CURSOR_IMAGE_HEIGHT, indices, palette, options_.inputs);
        }
        // The three pieces side by side; index = shade table number.
        std::vector<uint8_t> pieces(BUTTON_PIECES_SIZE);
        for (uint32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
            for (uint32_t r = 0; r < PIECE_HEIGHT; ++r) {
                for (uint32_t c = 0; c < PIECE_WIDTH; ++c) {
                    // The book stores the pieces one after another, the picture holds them in
                    // shared rows 24 pixels wide. Piece 1, row 2, column 3 goes to 2 * 24 + 8 + 3
                    // = 59.
                    uint8_t v = book_.buttonPieces[p * BUTTON_PIECE_SIZE + r * PIECE_WIDTH + c];
                    pieces[r * PIECE_WIDTH * BUTTON_PIECE_COUNT + p * PIECE_WIDTH + c] = v;
                }
            }
        }
        const std::vector<png::Rgb> pieceColours = {
            {128, 128, 128}, {235, 235, 235}, {40, 40, 40}, {160, 160, 160}};
        std::vector<png::Rgb> piecePalette = pieceColours;
        // The palette is filled up to 256 colours so that any byte found in a piece has an entry,
        // even one above 3.
        for (int v = 4; v < 256; ++v) {
            piecePalette.push_back({255, 0, 255});  // outside the layout: stands out
        }
        encoder_.write(folder_ + "/buttons.png", PIECE_WIDTH * BUTTON_PIECE_COUNT, PIECE_HEIGHT,
                       pieces, piecePalette, options_.inputs);
    }

    std::string glyphText(uint8_t g) const { return utf8(characters_[g]); }

    // The page text as manifest UTF-8: 13, 10 as a line end, "@" as itself.
    std::string textOf(int k, const std::vector<uint8_t>& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t b = text[i];
            // A pair 13, 10 is taken as one line end by stepping over the 10. A 13 alone also
            // becomes a line end and a 10 alone is dropped; both are noted, since build will not
            // give those bytes back.
            if (b == 13) {
                if (i + 1 < text.size() && text[i + 1] == 10) {
                    ++i;
                } else {
                    note("page " + std::to_string(k) + ": text byte " + std::to_string(i) +
                         " is a line break without 10 after it; build writes 13, 10");
                }
                out += '\n';
            } else if (b == 10) {
                note("page " + std::to_string(k) + ": text byte " + std::to_string(i) +
                     " is a 10 without a 13 before it; build leaves it out");
            } else if (b == '@') {
                out += '@';
            } else {
                out += glyphText(b);
            }
        }
        return out;
    }

    // True when build makes these bytes from a 'text' again: every 13 with a
    // 10 after it, every 10 after a 13, and not empty.
    static bool sayableAsText(const std::vector<uint8_t>& text) {
        if (text.empty())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            // Each byte is judged by its neighbour. In 13, 13, 10 the first 13 has no 10 right
            // after it, so the whole text is refused.
            bool pairStart = text[i] == 13 && i + 1 < text.size() && text[i + 1] == 10;
            bool pairEnd = text[i] == 10 && i > 0 && text[i - 1] == 13;
            if ((text[i] == 13 && !pairStart) || (text[i] == 10 && !pairEnd))
                return false;
        }
        return true;
    }

    // The id returned always belongs to a page of the book: target 7 among 5 pages gives p4 and a
    // note.
    std::string targetOf(int k, size_t i, const book::HotspotEntry& h) {
        int pageCount = static_cast<int>(book_.pages.size());
        int shows = effectiveTarget(h.target, pageCount);
        if (shows != h.target) {
            note("page " + std::to_string(k) + ", hotspot " + std::to_string(i) + ": target " +
                 std::to_string(h.target) + " becomes page " + std::to_string(shows) +
                 ", the page the viewer shows");
        }
        return pageId(shows);
    }

    void writePage(int k) {
        const book::Page& page = book_.pages[static_cast<size_t>(k)];
        std::string id = pageId(k);
        std::vector<png::Rgb> palette = pngPalette(page);
        encoder_.write(folder_ + "/pages/" + id + ".png", SCREEN_WIDTH, SCREEN_HEIGHT, page.picture,
                       palette, options_.inputs);
        manifest_ << "\n[[page]]\nid = \"" << id << "\"\npicture = \"pages/" << id << ".png\"\n";
        if (!options_.plain) {
            std::vector<uint8_t> shades(page.shadeTables.begin(), page.shadeTables.end());
            // One row of 256 for each of the four tables; the values are palette indices, so the
            // page's own palette shows them as colours.
            encoder_.write(folder_ + "/pages/" + id + "-shades.png", 256, 4, shades, palette,
                           options_.inputs);
            manifest_ << "shade_tables = \"pages/" << id << "-shades.png\"\n";
        }
        // There are three outcomes: bytes for a text that 'text' cannot say, 'text' for the
        // others, and neither key for a page without text. In plain form 'text' is used even where
        // it changes line ends, and textOf notes it.
        if (page.text && !options_.plain && !sayableAsText(*page.text)) {
            manifest_ << "# The text's bytes, since 'text' cannot say them: "
                      << (page.text->empty() ? "an empty text, which is not \"no text\""
                                             : "line ends other than 13, 10")
                      << ".\ntext_bytes = [";
            for (size_t i = 0; i < page.text->size(); ++i)
                manifest_ << (i == 0 ? "" : ", ") << static_cast<int>((*page.text)[i]);
            manifest_ << "]\n";
        } else if (page.text) {
            // Reached only in plain form, as otherwise an empty text has gone to text_bytes above.
            if (page.text->empty()) {
                note("page " + std::to_string(k) +
                     ": an empty text is written by build as no text (" + std::to_string(NO_TEXT) +
                     "), which the viewer shows alike");
            }
            // TOML drops a line end right after the opening quotes, so the text starts on its own
            // line unchanged. The closing quotes follow the last character directly, because a
            // line end before them would become part of the text. Quotes inside are escaped and
            // cannot close it early.
            manifest_ << "text = \"\"\"\n" << escaped(textOf(k, *page.text), true) << "\"\"\"\n";
        }
        for (size_t i = 0; i < page.hotspots.size(); ++i) {
            const book::HotspotEntry& h = page.hotspots[i];
            char rect[48];
            // Four 16-bit numbers of at most 6 characters, with brackets and separators, need 33
            // bytes at most.
            std::snprintf(rect, sizeof rect, "[%d, %d, %d, %d]", h.x1, h.y1, h.x2, h.y2);
            // The viewer takes any rectangle, but build only one a click can
            // land in.
            if (!book::holdsAPoint(h.x1, h.y1, h.x2, h.y2)) {
                // Only noted: the hotspot is still written to the manifest with the rect as
                // stored.
                note("page " + std::to_string(k) + ", hotspot " + std::to_string(i) +
                     ": its rect " + rect +
                     " holds no point inside its edges, and build takes no such rect");
            }
            if (h.kind == BUTTON_KIND) {
                std::string label;
                for (uint8_t g : h.label) {
                    label += glyphText(g);
                }
                manifest_ << "\n  [[page.button]]\n  label = \"" << escaped(label, false)
                          << "\"\n  at = [" << h.x1 << ", " << h.y1 << "]\n  rect = " << rect
                          << "\n  to = \"" << targetOf(k, i, h) << "\"\n";
            } else {
                manifest_ << "\n  [[page.area]]\n  rect = " << rect << "\n  to = \""
                          << targetOf(k, i, h) << "\"\n";
                // An odd kind is lost in plain form, so it is noted; otherwise it goes into the
                // manifest and needs no note. The usual kind is left out in both.
                if (h.kind != DEFAULT_AREA_KIND && options_.plain) {
                    note("page " + std::to_string(k) + ", hotspot " + std::to_string(i) +
                         ": kind " + std::to_string(h.kind) + " becomes " +
                         std::to_string(DEFAULT_AREA_KIND) + ", the kind build writes");
                } else if (h.kind != DEFAULT_AREA_KIND) {
                    manifest_ << "  kind = " << h.kind << "\n";
                }
            }
        }
    }

    const BookFile& file_;
    const book::Book& book_;
    std::string folder_;
    UnpackOptions options_;
    // Must stay declared before encoder_, which may refer to it: members are set up in the order
    // of declaration.
    png::IndexedEncoder ownEncoder_;
    png::IndexedEncoder& encoder_;
    std::array<char32_t, GLYPH_COUNT> characters_{};
    std::ostringstream manifest_;
    std::vector<std::string> notes_;
};

}  // namespace

std::vector<std::string> unpackBook(const BookFile& file, const std::string& folder,
                                    const UnpackOptions& options) {
    // Also guards writeResources, which needs page 0 for its palette.
    if (!file.opens || file.book.pages.empty()) {
        throw std::runtime_error("the book has no page the viewer opens; nothing to unpack");
    }
    // Some forty files into two folders: each folder found once, and made
    // durable once, before unpack says the files are written.
    output::Batch batch;
    // An exception from run skips finish, so the caller gets notes only when both have succeeded.
    std::vector<std::string> notes = Unpacker(file, folder, options).run();
    batch.finish();
    return notes;
}

}  // namespace inspect
