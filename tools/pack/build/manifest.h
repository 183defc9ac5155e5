// The book manifest (TOML), read into plain records that remember the line
// of every value, so that later checks can say where the fault is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pack {

struct Located {
    std::string value;
    int line = 0;
};

struct ManifestHotspot {
    bool button = true;  // [[page.button]]; else [[page.area]]
    int line = 0;        // of its table header
    std::string label;   // a button's
    int labelLine = 0;
    std::array<int64_t, 2> at{};  // a button's x1, y1
    int atLine = 0;
    std::optional<std::array<int64_t, 4>> rect;  // x1, y1, x2, y2
    int rectLine = 0;
    Located to;
};

struct ManifestPage {
    int line = 0;
    Located id;
    Located picture;  // a path relative to the manifest
    std::optional<std::string> text;
    int textFirstLine = 0;  // the manifest line of the text's first line
    // In manifest order, buttons and areas mixed: the order the viewer tests
    // them in when a click follows a chain of links.
    std::vector<ManifestHotspot> hotspots;
};

struct Manifest {
    std::string path;       // as the user named it, for errors
    std::string directory;  // where relative paths start
    std::optional<Located> font, cursor, hand, buttons;
    std::vector<ManifestPage> pages;

    // A path of the manifest made relative to where the tool runs.
    std::string resolve(const std::string& relative) const;
};

// Throws BuildError: the file cannot be read, is not TOML, or has a value
// of the wrong type, a key it does not know or a required key missing.
Manifest readManifest(const std::string& path);

}  // namespace pack
