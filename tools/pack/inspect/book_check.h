// What a reader of a book would meet beyond the layout itself: links that
// lead nowhere, pages out of reach, drawing that leaves the screen, colours
// the text takes over, a file the viewer refuses for its time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

// The findings of readBook and those about the content, in page order (the
// head first).
// fileTime: the file's last-write time in seconds since 1970, when known.
std::vector<Finding> checkBook(const BookFile& file, std::optional<int64_t> fileTime);

// The pages a reader can reach from page 0 by clicking, as the viewer follows
// targets.
std::vector<bool> reachablePages(const book::Book& book);

// The drawn button of a labelled hotspot: left, top, width, height in pixels.
struct PixelRect {
    int32_t left, top, width, height;
};
PixelRect drawnButton(const book::HotspotEntry& hotspot);

bool errorsAmong(const std::vector<Finding>& findings);

}  // namespace inspect
