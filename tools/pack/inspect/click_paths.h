// What a reader's press does, worked out from the book as loadPage reads it:
// the links one click follows (handleClick's scan, which goes on over each
// new page's hotspots from the next index with the same point), and what a
// held press goes on to do once each hold-off has run out. The screen is cut
// into boxes inside which every point is in the same hotspots of every page,
// so a whole book is worked out box by box, not pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/book/book.h"

namespace inspect {

// A link the viewer follows: hotspot `hotspot` of page `page`, which shows
// page `to`.
struct FollowedLink {
    int page;
    int hotspot;
    int to;
    bool operator==(const FollowedLink&) const = default;
};

// The links one call of handleClick at (x, y) follows on page, in order.
std::vector<FollowedLink> followClick(const book::Book& book, int page, int x, int y);

// The page shown after each press of a button held at (x, y) from page on:
// a press, then another each HOLD_OFF_TICKS + 1 ticks for as long as the
// last one followed a link. Ends where a press follows none.
struct HeldPress {
    std::vector<int> pages;               // after press 0, 1, ... (at most MAX_PAGES + 1)
    bool endless = false;                 // still following links after that many presses
    int pageAfterTicks(int ticks) const;  // ticks after press 0
};
HeldPress holdPress(const book::Book& book, int page, int x, int y);
// The same from where the clicks at the point end: clickEnds[k] is the page
// a click there on page k leaves on the screen, -1 where it follows no link.
HeldPress holdPress(const std::vector<int>& clickEnds, int page);
// clickEnds for the point (x, y).
std::vector<int> clickEndsAt(const book::Book& book, int x, int y);

// Points the pointer reaches, edges included.
struct PointBox {
    int left, top, right, bottom;
    int64_t area() const { return int64_t{right - left + 1} * (bottom - top + 1); }
};

// The boxes of the pointer's range (0..POINTER_MAX_X, 0..POINTER_MAX_Y)
// inside which no hotspot of any page begins or ends: each box is inside
// the same hotspots everywhere.
std::vector<PointBox> clickBoxes(const book::Book& book);

// Where a group of boxes lies: their bounding box, and whether they fill it.
struct Region {
    PointBox bounds{};
    int64_t area = 0;
    void add(const PointBox& box);
    bool filled() const { return area == bounds.area(); }
};

// The points of a hotspot the pointer can press: inside its edges and in
// the pointer's range; empty (area 0) when there are none.
Region pressablePart(const book::HotspotEntry& hotspot);

// "at x 481..567, y 433..447", "over the whole hotspot" and the like: where
// within the pressable part of hotspot a region lies.
std::string whereInHotspot(const Region& region, const book::HotspotEntry& hotspot);

// "(x1..x2, y1..y2)": the hotspot's edges as stored.
std::string edges(const book::HotspotEntry& hotspot);

// The point of the region nearest the middle of the hotspot's pressable part.
struct Point {
    int x, y;
};
Point pointNearMiddle(const std::vector<PointBox>& boxes, const book::HotspotEntry& hotspot);

}  // namespace inspect
