/*
 * Turns character drawings or decoded pictures into the arrays of small numbers a book stores for
 * its buttons and pointers. The default functions translate one letter per pixel, while the
 * picture functions check the dimensions first, because their later indexing relies on them, and
 * then map each pixel. Both routes fill the same array types, so either result can be used in the
 * same way, and cursorBlock joins an arrow and a hand into one block. Nothing is kept between
 * calls.
 */
#include "tools/pack/build/default_resources.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tools/pack/build/build_error.h"
#include "tools/pack/build/oklab.h"
#include "tools/pack/build/page_palette.h"
#include "tools/pack/build/shade_tables.h"

namespace pack {
namespace {

constexpr int PIECE_WIDTH = 8;
constexpr int PIECE_HEIGHT = BUTTON_PIECE_SIZE / PIECE_WIDTH;

// '.' leaves the picture, 'h' highlight, 's' shadow, 'f' face.
constexpr std::string_view LEFT_END[PIECE_HEIGHT] = {
    ".hhhhhhh", "hhhhhhhh", "hhffffff", "hhffffff", "hhffffff", "hhffffff", "hhffffff", "hhffffff",
    "hhffffff", "hhffffff", "hhffffff", "hhffffff", "hhffffff", "hhffffff", "hsssssss", ".sssssss"};
constexpr std::string_view RIGHT_END[PIECE_HEIGHT] = {
    "hhhhhhh.", "hhhhhhhs", "ffffffss", "ffffffss", "ffffffss", "ffffffss", "ffffffss", "ffffffss",
    "ffffffss", "ffffffss", "ffffffss", "ffffffss", "ffffffss", "ffffffss", "ssssssss", "sssssss."};
// Each row holds a single letter throughout, so copies set side by side join without a seam.
constexpr std::string_view MIDDLE[PIECE_HEIGHT] = {
    "hhhhhhhh", "hhhhhhhh", "ffffffff", "ffffffff", "ffffffff", "ffffffff", "ffffffff", "ffffffff",
    "ffffffff", "ffffffff", "ffffffff", "ffffffff", "ffffffff", "ffffffff", "ssssssss", "ssssssss"};

// '.' transparent, 'B' the dark outline, 'W' the light body. The tip of the
// arrow and of the finger sit at the top-left, where a click lands.
constexpr std::string_view ARROW[CURSOR_IMAGE_HEIGHT] = {
    "B...............", "BB..............", "BWB.............", "BWWB............",
    "BWWWB...........", "BWWWWB..........", "BWWWWWB.........", "BWWWWWWB........",
    "BWWWWWWWB.......", "BWWWWWWWWB......", "BWWWWWWWWWB.....", "BWWWWWWBBBBB....",
    "BWWWBWWB........", "BWWBBWWB........", "BWB..BWWB.......", "BB...BWWB.......",
    "B.....BWWB......", "......BWWB......", ".......BB......."};
constexpr std::string_view HAND[CURSOR_IMAGE_HEIGHT] = {
    "..BB............", ".BWWB...........", ".BWWB...........", ".BWWB...........",
    ".BWWBBB.........", ".BWWBWWBBB......", ".BWWBWWBWWBB....", ".BWWBWWBWWBWB...",
    "BBWWWWWWWWBWWB..", "BWBWWWWWWWWWWB..", "BWWWWWWWWWWWWB..", ".BWWWWWWWWWWWB..",
    ".BWWWWWWWWWWWB..", "..BWWWWWWWWWWB..", "..BWWWWWWWWWB...", "...BWWWWWWWWB...",
    "...BWWWWWWWWB...", "...BWWWWWWWWB...", "...BBBBBBBBBB..."};

// Any letter other than the three, '.' included, becomes 0, so a mistyped letter shows up as a
// hole and not as an error.
uint8_t pieceValue(char c) {
    switch (c) {
        case 'h':
            return HIGHLIGHT_TABLE;
        case 's':
            return SHADOW_TABLE;
        case 'f':
            return FACE_TABLE;
        default:
            return 0;
    }
}

// Every row of art must have CURSOR_IMAGE_WIDTH characters and no row may be left out, since a
// string_view is indexed without a bounds check.
CursorImage drawCursor(const std::string_view (&art)[CURSOR_IMAGE_HEIGHT]) {
    CursorImage image{};
    for (int y = 0; y < CURSOR_IMAGE_HEIGHT; ++y) {
        for (int x = 0; x < CURSOR_IMAGE_WIDTH; ++x) {
            char c = art[y][x];
            image[y * CURSOR_IMAGE_WIDTH + x] = c == 'B'   ? POINTER_DARK
                                                : c == 'W' ? POINTER_LIGHT
                                                           : 0;
        }
    }
    return image;
}

void checkSize(const png::Image& image, const std::string& path, uint32_t width, uint32_t height,
               const char* what) {
    if (image.width != width || image.height != height) {
        throw BuildError(path + ": " + what + " must be " + std::to_string(width) + " x " +
                         std::to_string(height) + ", not " + std::to_string(image.width) + " x " +
                         std::to_string(image.height));
    }
}

// p is the pixel's number in row order. An indexed picture is judged by index 0 alone, a
// true-colour one by its alpha with a cut in the middle: 127 is transparent, 128 is solid.
bool transparent(const png::Image& image, size_t p) {
    return image.indexed ? image.indices[p] == 0 : image.rgba[p * 4 + 3] < 128;
}

float lightness(const png::Image& image, size_t p) {
    return toOklab(image.rgba[p * 4], image.rgba[p * 4 + 1], image.rgba[p * 4 + 2]).L;
}

}  // namespace

ButtonPieceBytes defaultButtonPieces() {
    ButtonPieceBytes bytes{};
    const std::string_view* pieces[BUTTON_PIECE_COUNT] = {LEFT_END, RIGHT_END, MIDDLE};
    for (int p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int r = 0; r < PIECE_HEIGHT; ++r) {
            for (int k = 0; k < PIECE_WIDTH; ++k) {
                // Pieces are stored one after another, each row by row: row 2, column 3 of the
                // second piece is byte 128 + 16 + 3 = 147.
                bytes[p * BUTTON_PIECE_SIZE + r * PIECE_WIDTH + k] = pieceValue(pieces[p][r][k]);
            }
        }
    }
    return bytes;
}

CursorImage defaultArrow() {
    return drawCursor(ARROW);
}
CursorImage defaultHand() {
    return drawCursor(HAND);
}

ButtonPieceBytes buttonPiecesFromPicture(const png::Image& image, const std::string& path) {
    checkSize(image, path, PIECE_WIDTH * BUTTON_PIECE_COUNT, PIECE_HEIGHT, "the button pieces");
    ButtonPieceBytes bytes{};
    for (int p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int r = 0; r < PIECE_HEIGHT; ++r) {
            for (int k = 0; k < PIECE_WIDTH; ++k) {
                // The picture has the pieces side by side, so one of its rows spans all three: row
                // 2, column 3 of the second piece is pixel 2 * 24 + 8 + 3 = 59, yet it goes to
                // byte 147.
                size_t pixel = static_cast<size_t>(r) * image.width + p * PIECE_WIDTH + k;
                uint8_t value;
                if (image.indexed) {
                    value = image.indices[pixel];
                    if (value > FACE_TABLE) {
                        throw BuildError(
                            path + ": pixel (" + std::to_string(p * PIECE_WIDTH + k) + ", " +
                            std::to_string(r) + ") is index " + std::to_string(value) +
                            "; button pieces use 0 to 3 (none, highlight, shadow, face)");
                    }
                } else if (transparent(image, pixel)) {
                    value = 0;
                } else {
                    float L = lightness(image, pixel);
                    // The lightness range is cut into thirds: an L of 0.7 is highlight, 0.5 face
                    // and 0.2 shadow. Exactly one third counts as face.
                    value = L >= 2.0f / 3  ? HIGHLIGHT_TABLE
                            : L < 1.0f / 3 ? SHADOW_TABLE
                                           : FACE_TABLE;
                }
                bytes[p * BUTTON_PIECE_SIZE + r * PIECE_WIDTH + k] = value;
            }
        }
    }
    return bytes;
}

// The indices of an indexed picture only decide which pixels are transparent here. The colour
// still comes from rgba, so the palette may be in any order apart from entry 0.
CursorImage cursorFromPicture(const png::Image& image, const std::string& path) {
    checkSize(image, path, CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT, "a pointer image");
    struct Fixed {
        uint8_t index;
        Oklab colour;
    };
    // The entries that look the same on every page: the pointer's own two,
    // and the text colours as the viewer sets them.
    const Fixed fixed[] = {
        {POINTER_DARK, toOklab(0, 0, 0)},
        {POINTER_LIGHT, toOklab(255, 255, 255)},
        {NORMAL_TEXT_COLOUR, toOklab(screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[0]),
                                     screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[1]),
                                     screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[2]))},
        {MARKED_TEXT_COLOUR, toOklab(screen::dacComponentTo8Bit(MARKED_TEXT_RGB[0]),
                                     screen::dacComponentTo8Bit(MARKED_TEXT_RGB[1]),
                                     screen::dacComponentTo8Bit(MARKED_TEXT_RGB[2]))},
    };
    CursorImage out{};
    // out starts as zeros, so skipping a transparent pixel leaves it transparent. Its size equals
    // the picture's pixel count once checkSize has passed.
    for (size_t p = 0; p < out.size(); ++p) {
        if (transparent(image, p))
            continue;
        Oklab c = toOklab(image.rgba[p * 4], image.rgba[p * 4 + 1], image.rgba[p * 4 + 2]);
        // Squared distances sort the same way as distances, which saves taking the root. On a tie
        // min_element keeps the earlier entry, so the pointer's own colours win over the text
        // colours.
        const Fixed* best = std::min_element(
            std::begin(fixed), std::end(fixed), [&](const Fixed& a, const Fixed& b) {
                return distanceSquared(a.colour, c) < distanceSquared(b.colour, c);
            });
        out[p] = best->index;
    }
    return out;
}

CursorImage cursorFromIndices(const png::Image& image, const std::string& path) {
    checkSize(image, path, CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT, "a pointer image");
    if (!image.indexed) {
        throw BuildError(path +
                         ": with exact = true a pointer image must be an indexed PNG, each "
                         "pixel's index the palette entry it shows; this one is true-colour");
    }
    CursorImage out{};
    // The copy goes by the length of indices, not of out, so it relies on the size check above to
    // stay within the array.
    std::copy(image.indices.begin(), image.indices.end(), out.begin());
    return out;
}

std::array<uint8_t, CURSOR_IMAGES_SIZE> cursorBlock(const CursorImage& normal,
                                                    const CursorImage& hand) {
    std::array<uint8_t, CURSOR_IMAGES_SIZE> block{};
    std::memcpy(block.data(), normal.data(), normal.size());
    // A gap between the images would stay zero. HAND_IMAGE_OFFSET must be at least the size of one
    // image, or the hand would overwrite the arrow.
    std::memcpy(block.data() + HAND_IMAGE_OFFSET, hand.data(), hand.size());
    return block;
}

}  // namespace pack
