// Text a reader cannot make out: the page's words against the picture under
// them, measured on the page as the viewer draws it, by the contrast ratio of
// the Web Content Accessibility Guidelines ((L1 + 0.05) / (L2 + 0.05) of the
// relative luminances). Text wants 3 : 1 at the least.
#pragma once

#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"
#include "tools/pack/inspect/viewer_pages.h"

namespace inspect {

constexpr double LEAST_TEXT_CONTRAST = 3.0;

// The contrast ratio of two sRGB colours, 8 bits per component: 1 to 21.
double contrastRatio(const uint8_t* rgbA, const uint8_t* rgbB);

// A "text-contrast" warning for each page whose text has lines where a
// quarter or more of the letters stand below LEAST_TEXT_CONTRAST against the
// picture around them. viewer draws the pages.
void lintContrast(const BookFile& file, ViewerPages& viewer, std::vector<Finding>& out);

}  // namespace inspect
