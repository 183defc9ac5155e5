// folio-pack new DIR: a book to start from, which builds and opens as it
// stands: a manifest whose comments name every key, two pages linked both
// ways, and their placeholder pictures.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "content/layout.h"
#include "tools/input/quoted.h"
#include "tools/output/output_file.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/commands.h"
#include "tools/pack/messages.h"
#include "tools/png/png_image.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// newCommand writes this text to book.toml as it stands, so it must remain valid TOML and must not
// contain a closing parenthesis directly followed by a double quote, which would end the raw
// string. TOML drops the line break right after an opening triple quote, so the empty line that
// follows is the page's blank top row. The button "Next page" is 9 * 8 + 16 = 88 pixels wide and
// spans x 480 to 567, clear of page 1's "Back" (x 40 to 87) and of its area, which ends above y
// 240; one press therefore does not run on through both pages.
constexpr const char MANIFEST_TEXT[] =
    R"(# A book of two pages, made by folio-pack new. Build it and look at it:
#
#   folio-pack build DIR        writes DIR/data (DIR: the folder of this file)
#   folio DIR                   shows it
#
# or keep both running while you edit; every save shows in the viewer:
#
#   folio-pack build --watch DIR
#   folio --watch DIR
#
# Paths are relative to this file. Pages are numbered from 0 in the order they
# are written here; the viewer opens on page 0. A book holds 1 to 20 pages.
# folio-pack check DIR/data lists what a reader would trip over.

[book]
# Every key of [book] may be left out.
# font = "fonts/my.psf.gz"  # an 8 x 16 PSF1 or PSF2 console font, gzipped or
#                           # not; default: Terminus from console-setup-linux
# cursor = "arrow.png"      # the pointer, 16 x 19; index 0 or alpha 0 is
#                           # transparent, colours become the nearest of
#                           # black, white and the two text colours
# hand = "hand.png"         # the pointer over a hotspot, in the same form
# buttons = "pieces.png"    # 24 x 16: the left end, right end and middle
#                           # piece; light pixels the highlight, dark the
#                           # shadow, mid the face, transparent the picture
# fit = "exact"             # a picture that is not 640 x 480: "exact" refuses
#                           # it (the default), "cover" scales it to fill the
#                           # screen and crops the middle, "contain" scales it
#                           # to fit whole with bars of the background colour,
#                           # "stretch" scales it to the screen's shape
# background = "#000000"    # behind transparent pixels and contain's bars

# ---------------------------------------------------------------- page 0
[[page]]
id = "first"                      # what links name in 'to'
picture = "pictures/first.png"    # a PNG; 640 x 480 unless 'fit' says more
# fit = "contain"                 # 'fit' and 'background' of this page alone
# background = "#102040"
# Text is drawn from the top-left cell of an 80 x 30 grid of 8 x 16 cells,
# with no margin and no wrapping: start lines with spaces for a margin. A tab
# moves to the next multiple of 8 columns. An "@" starts a marked word (in
# the second text colour, up to the next space) and is drawn as a blank cell:
# write it in place of the space before the word ("a@new@book" shows
# "a new book", "new book" marked). Page text draws no at sign of its own.
text = """

  @A@new@book

   Replace pictures/first.png and pictures/second.png with your own
   pictures, write your own words here, and build again.

   The button below leads to page 1. Any key closes the viewer.
"""
  # A button: drawn over the picture, as wide as its label (8 pixels per
  # character and 16 for its ends) and 16 high, its top-left pixel at 'at'.
  # It must lie wholly on the screen, so a label holds at most 78 characters.
  # Its click rectangle is the drawn button unless 'rect' = [x1, y1, x2, y2]
  # says otherwise.
  [[page.button]]
  label = "Next page"
  at = [480, 432]                 # x, y; multiples of 8 and 16 sit on the
  to = "second"                   # text grid, where the label lines up

# ---------------------------------------------------------------- page 1
[[page]]
id = "second"
picture = "pictures/second.png"
text = """

  @The@second@page

   The upper half of the picture is a link back too: a click there, or on
   the button, shows page 0 again.
"""
  [[page.button]]
  label = "Back"
  at = [40, 432]
  to = "first"
  # An area: an invisible hotspot. A point is inside when it lies strictly
  # between the edges: x1 < x < x2 and y1 < y < y2. Hotspots are numbered in
  # the order written here, buttons and areas together, at most 9 a page.
  # After a link, one press goes on over the new page's hotspots from the
  # next number, with the same point, and a press held down follows links
  # again each half second: keep a page's hotspots off the places where the
  # links that lead to it are pressed (folio-pack check says where not).
  [[page.area]]
  rect = [-1, -1, 640, 240]       # x1, y1, x2, y2: the upper half
  to = "first"
)";

// One generated picture: a vertical gradient from top to bottom, each colour in the order red,
// green, blue.
struct Placeholder {
    // The bare file name; newCommand puts it under DIR/pictures.
    const char* name;
    float top[3], bottom[3];  // the gradient's colours, 0 to 1
};

// The names must match the 'picture' paths in MANIFEST_TEXT, or the new book names files that are
// not there. The closing message of newCommand states the number of pictures as plain text, so a
// change of this table needs a change there as well.
constexpr Placeholder PICTURES[] = {
    {"first.png", {0.05f, 0.08f, 0.25f}, {0.30f, 0.12f, 0.35f}},
    {"second.png", {0.04f, 0.18f, 0.12f}, {0.30f, 0.28f, 0.08f}},
};

// A calm gradient with a soft light in it: enough to see the buttons shaded
// from the picture, dark enough for the text.
std::vector<uint8_t> placeholderPixels(const Placeholder& p) {
    // Three bytes a pixel, row by row: 640 x 480 x 3 = 921600 bytes. The cast makes the whole
    // product a size_t.
    std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        // Dividing by the height less one makes t exactly 0 on the top row and exactly 1 on the
        // bottom one, so both colours of the table are reached.
        float t = static_cast<float>(y) / (SCREEN_HEIGHT - 1);
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // The light's centre lies 70% across and 60% down, at pixel (448, 288). Each distance
            // is a fraction of its own side, so on a screen wider than high the light is an
            // ellipse.
            float dx = (x - SCREEN_WIDTH * 0.7f) / SCREEN_WIDTH;
            float dy = (y - SCREEN_HEIGHT * 0.6f) / SCREEN_HEIGHT;
            // The light adds 0.25 at its centre and fades smoothly. At 160 pixels to the side dx
            // is 0.25, the exponent -0.75, and about 0.12 is left.
            float glow = 0.25f * std::exp(-(dx * dx + dy * dy) * 12.0f);
            for (int c = 0; c < 3; ++c) {
                // The same glow goes onto all three components, so the light pales the gradient.
                // With the colours of the table v stays below 0.35 + 0.25 = 0.60; the clamp
                // matters once a brighter colour is put there, since a value above 1 would not fit
                // the byte.
                float v = p.top[c] + (p.bottom[c] - p.top[c]) * t + glow;
                // Pixel (2, 1) starts at byte (640 + 2) * 3 = 1926, with red first.
                rgb[(static_cast<size_t>(y) * SCREEN_WIDTH + x) * 3 + c] =
                    static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            }
        }
    }
    return rgb;
}

}  // namespace

// The description is built on the first call and lives to the end of the program, so callers may
// hold on to the reference. Minimum and maximum of one operand belong together with newCommand,
// which takes operands[0] without looking at the count.
const cli::CommandLine& newLine() {
    static const cli::CommandLine line = [] {
        cli::CommandLine l;
        l.program = "folio-pack new";
        l.operands = "DIR";
        l.minOperands = 1;
        l.maxOperands = 1;
        l.missingOperand = "new needs a folder";
        l.extraOperand = "new takes one folder";
        l.summary =
            "  starts a book in DIR, a new or empty folder: book.toml, whose comments\n"
            "  name every key, and two placeholder pictures in DIR/pictures; it builds\n"
            "  as it stands (folio-pack build DIR) and opens in the viewer (folio DIR)\n";
        return l;
    }();
    return line;
}

// Returns 0 when the book is made and 1 when the folder is refused or a write fails. The folder is
// checked before anything is written, since the cleanup below may empty it.
int newCommand(Arguments args) {
    auto read = readArguments(newLine(), args);
    // The arguments come back either as an exit status, which is handed on unchanged, or as the
    // words read.
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const std::string folder = std::get<cli::Words>(read).operands[0];
    // These checks stand outside the try block, so they use the forms that report through an error
    // code instead of throwing.
    std::error_code error;
    // Kept for the cleanup, which must know whether the folder was there before this run created
    // it.
    bool existed = fs::exists(folder, error);
    // The order matters: only something that exists is asked whether it is a folder, and only a
    // folder whether it is empty. A path that does not exist passes and is created below.
    if (existed && (!fs::is_directory(folder, error) || !fs::is_empty(folder, error))) {
        sayError(folder + ": " + (fs::is_directory(folder, error) ? "not empty" : "not a folder") +
                 "; new writes only into a new or empty folder");
        return 1;
    }
    try {
        // Makes DIR, its missing parents and the pictures folder in one call; a failure throws and
        // lands in the handler below.
        fs::create_directories(fs::path(folder) / "pictures");
        for (const Placeholder& p : PICTURES) {
            png::writeRgb((fs::path(folder) / "pictures" / p.name).string(), SCREEN_WIDTH,
                          SCREEN_HEIGHT, placeholderPixels(p));
        }
        std::string_view text = MANIFEST_TEXT;
        // The manifest comes last, after the pictures it names. The string_view ends before the
        // array's closing zero, so that byte does not get into the file.
        output::writeFile((fs::path(folder) / MANIFEST_NAME).string(),
                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        // Leave nothing half-made behind.
        if (existed) {
            // The folder was empty when checked, so its contents are removed but the user's folder
            // itself stays.
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
                fs::remove_all(entry.path(), error);
        } else {
            // This run was to create the folder, so it goes as a whole. Errors of the cleanup are
            // dropped, and the message below tells of the failure that led here.
            fs::remove_all(folder, error);
        }
        sayError(describe(e));
        return 1;
    }
    std::printf("started a book in %s: %s and 2 pictures; folio-pack build %s makes it\n",
                folder.c_str(), MANIFEST_NAME, folder.c_str());
    return 0;
}

}  // namespace pack
