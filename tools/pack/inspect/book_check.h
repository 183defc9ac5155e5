// What a reader of a book would meet beyond the layout itself: links that
// lead nowhere, clicks that go through a page, pages out of reach, drawing
// that leaves the screen, text hard to read, colours the text takes over, a
// file the viewer refuses for its time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/finding.h"

namespace inspect {

class ViewerPages;

// The findings of readBook and those about the content, in page order (the
// head first).
// fileTime: the file's last-write time in seconds since 1970, when known.
// viewer: the viewer's own drawing of the pages, for what depends on how a
// page looks (the contrast of its text); without it that is left out.
std::vector<Finding> checkBook(const BookFile& file, std::optional<int64_t> fileTime,
                               ViewerPages* viewer = nullptr);

// The pages the link graph reaches from page 0, following each hotspot's
// target (not clicks: see reach_lint.h).
std::vector<bool> reachablePages(const book::Book& book);

// The drawn button of a labelled hotspot: left, top, width, height in pixels.
struct PixelRect {
    int32_t left, top, width, height;
};
PixelRect drawnButton(const book::HotspotEntry& hotspot);

bool errorsAmong(const std::vector<Finding>& findings);

}  // namespace inspect
