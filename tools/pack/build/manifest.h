// The book manifest (TOML), read into plain records that remember the line
// of every value, so that later checks can say where the fault is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/build/picture_fit.h"

namespace pack {

// The manifest's name in a book's folder: build DIR reads DIR/book.toml.
constexpr const char MANIFEST_NAME[] = "book.toml";

struct Located {
    std::string value;
    int line = 0;
};

struct ManifestHotspot {
    bool button = true;  // [[page.button]]; else [[page.area]]
    int line = 0;        // of its table header
    std::string label;   // a button's
    int labelLine = 0;
    std::array<int64_t, 2> at{};  // a button's top-left pixel: x, y
    int atLine = 0;
    std::optional<std::array<int64_t, 4>> rect;  // x1, y1, x2, y2
    int rectLine = 0;
    Located to;
    std::optional<int16_t> kind;  // an area's stored kind, never BUTTON_KIND
};

struct ManifestPage {
    int line = 0;
    Located id;
    Located picture;  // a path relative to the manifest
    // This page's own; else the book's.
    std::optional<Fit> fit;
    std::optional<Rgb8> background;
    std::optional<std::string> text;
    int textFirstLine = 0;  // the manifest line of the text's first line
    // The text's bytes as the book stores them (unscrambled), taken instead
    // of 'text' with exact = true: line ends that 'text' cannot say (a lone
    // 13 or 10, 10 before 13) and an empty text that is not "no text".
    std::optional<std::vector<uint8_t>> textBytes;
    int textBytesLine = 0;
    // A picture of the four tables, taken instead of tables made from the
    // palette (docs/manifest.md).
    std::optional<Located> shadeTables;
    // In manifest order, buttons and areas mixed: the order the viewer tests
    // them in when a click follows a chain of links.
    std::vector<ManifestHotspot> hotspots;
};

struct Manifest {
    std::string path;       // as the user named it, for errors
    std::string directory;  // where relative paths start
    std::optional<Located> font, cursor, hand, buttons;
    // Pictures, pointer images and glyphs taken as they stand, so that a book
    // taken apart by unpack builds again byte for byte (docs/manifest.md).
    bool exact = false;
    // How pictures that are not of the screen's size are made to fit, and
    // what shows through transparency and beside a contained picture.
    Fit fit = Fit::exact;
    Rgb8 background{};
    std::vector<ManifestPage> pages;

    // A path of the manifest made relative to where the tool runs.
    std::string resolve(const std::string& relative) const;
    // Every file a build of it reads, the manifest first.
    std::vector<std::string> inputs() const;
};

// No manifest comes near this: twenty pages of full text are some 50 KB.
constexpr size_t MAX_MANIFEST_BYTES = 1u << 20;

// Throws BuildError: the file cannot be read, is not TOML, or has a value
// of the wrong type, a key it does not know or a required key missing.
Manifest readManifest(const std::string& path);

// The same for a manifest already in memory; path is where it came from
// (for errors, and where relative paths start).
Manifest parseManifest(const std::string& source, const std::string& path);

}  // namespace pack
