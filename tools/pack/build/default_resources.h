// The resources a book gets when its manifest names none of its own: bevelled
// button pieces, an arrow pointer and a pointing hand, drawn here; and the
// custom forms of the same read from PNG pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/png/png_image.h"

namespace pack {

using ButtonPieceBytes = std::array<uint8_t, BUTTON_PIECES_SIZE>;

// The picture of the three button pieces side by side.
constexpr uint32_t BUTTON_PIECES_PICTURE_WIDTH = 8 * BUTTON_PIECE_COUNT;
constexpr uint32_t BUTTON_PIECES_PICTURE_HEIGHT = BUTTON_PIECE_SIZE / 8;
// One pointer image: CURSOR_IMAGE_HEIGHT rows of CURSOR_IMAGE_WIDTH palette
// indices, 0 transparent.
using CursorImage = std::array<uint8_t, CURSOR_IMAGE_WIDTH * CURSOR_IMAGE_HEIGHT>;

ButtonPieceBytes defaultButtonPieces();
CursorImage defaultArrow();
CursorImage defaultHand();

// The three pieces side by side (24 x 16). An indexed picture gives its
// indices (0 to 3) as they are; a true-colour one: transparent 0, light 1
// (highlight), dark 2 (shadow), anything between 3 (face). Throws
// BuildError naming path.
ButtonPieceBytes buttonPiecesFromPicture(const png::Image& image, const std::string& path);

// A 16 x 19 picture, index 0 or alpha 0 transparent. Its colours become the
// nearest of the four that look alike on every page: black, white and the
// two text colours. Throws BuildError naming path.
CursorImage cursorFromPicture(const png::Image& image, const std::string& path);

// A 16 x 19 indexed picture taken as it stands: each pixel's index is the
// byte the book holds (0 transparent), whatever its colour. Throws BuildError
// naming path for any other picture.
CursorImage cursorFromIndices(const png::Image& image, const std::string& path);

// The block of both images as the book holds it.
std::array<uint8_t, CURSOR_IMAGES_SIZE> cursorBlock(const CursorImage& normal,
                                                    const CursorImage& hand);

}  // namespace pack
