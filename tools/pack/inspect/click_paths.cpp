/*
 * Works out which links a press follows and describes where on a hotspot that happens. followClick
 * replays one click, clickEndsAt does so for every page at one point, and holdPress chains those
 * ends into the pages a held button shows. clickBoxes divides the pointer's range so that one
 * point per box is enough to test, and the boxes found to behave alike are collected in a Region.
 * The remaining functions turn such a region into text and pick a point from it to name.
 */
#include "tools/pack/inspect/click_paths.h"

#include <algorithm>
#include <climits>

#include "app/navigation.h"
#include "content/layout.h"
#include "pointer/pointer_state.h"
#include "tools/pack/inspect/book_reader.h"

namespace inspect {
namespace {

// The edges themselves do not count: with x1 = 10 and x2 = 20, x from 11 to 19 is inside.
bool holds(const book::HotspotEntry& h, int x, int y) {
    return h.x1 < x && x < h.x2 && h.y1 < y && y < h.y2;
}

// Where the test x1 < x < x2 changes its answer: at x1 + 1 and at x2.
void addEdges(std::vector<int>& cuts, int low, int high, int limit) {
    // For 10 and 20 the cuts are 11 and 20. A cut at 0 or below is dropped because sortedCuts adds
    // 0 itself, and one past limit lies outside the pointer's range.
    for (int cut : {low + 1, high}) {
        if (cut > 0 && cut <= limit) {
            cuts.push_back(cut);
        }
    }
}

// Adding 0 and limit + 1 makes the spans between neighbouring cuts cover 0 to limit exactly.
// Duplicates must go, or a span between equal cuts would be an empty box.
std::vector<int> sortedCuts(std::vector<int> cuts, int limit) {
    cuts.push_back(0);
    cuts.push_back(limit + 1);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

std::string range(int from, int to) {
    return std::to_string(from) + ".." + std::to_string(to);
}

}  // namespace

std::vector<FollowedLink> followClick(const book::Book& book, int page, int x, int y) {
    std::vector<FollowedLink> links;
    const int pageCount = static_cast<int>(book.pages.size());
    int shown = page;
    // The index is not set back when the page changes, and the bound is read again from the page
    // now shown. If hotspot 2 of page 0 leads to page 4, the scan goes on with hotspot 3 of page 4
    // and does not test its hotspots 0 to 2. As the index only grows, pages linking to each other
    // cannot loop forever.
    for (size_t i = 0; i < book.pages[static_cast<size_t>(shown)].hotspots.size(); ++i) {
        const book::HotspotEntry& h = book.pages[static_cast<size_t>(shown)].hotspots[i];
        if (holds(h, x, y)) {
            int to = effectiveTarget(h.target, pageCount);
            links.push_back(FollowedLink{shown, static_cast<int>(i), to});
            shown = to;
        }
    }
    return links;
}

std::vector<int> clickEndsAt(const book::Book& book, int x, int y) {
    std::vector<int> ends(book.pages.size(), -1);
    for (size_t k = 0; k < book.pages.size(); ++k) {
        std::vector<FollowedLink> links = followClick(book, static_cast<int>(k), x, y);
        if (!links.empty()) {
            ends[k] = links.back().to;
        }
    }
    return ends;
}

// With clickEnds 1, 2, -1 and page 0, the presses show 1 and then 2, the third follows no link,
// and the result is pages 1, 2 with endless false.
HeldPress holdPress(const std::vector<int>& clickEnds, int page) {
    HeldPress held;
    int shown = page;
    // The page is all a held press remembers: after MAX_PAGES + 1 presses
    // that each followed a link, one page has come round again.
    for (int press = 0; press <= MAX_PAGES; ++press) {
        int end = clickEnds[static_cast<size_t>(shown)];
        if (end < 0) {
            // When even the first press follows nothing, the starting page is recorded, so pages
            // is not empty and pageAfterTicks has an entry to return.
            if (held.pages.empty()) {
                held.pages.push_back(shown);
            }
            return held;
        }
        shown = end;
        held.pages.push_back(shown);
    }
    held.endless = true;
    return held;
}

HeldPress holdPress(const book::Book& book, int page, int x, int y) {
    return holdPress(clickEndsAt(book, x, y), page);
}

int HeldPress::pageAfterTicks(int ticks) const {
    // Press 0 falls on tick 0, so ticks 0 to HOLD_OFF_TICKS count one press and the next tick
    // makes it two. The limit below keeps the last recorded page once the list has run out.
    size_t presses = static_cast<size_t>(ticks / (HOLD_OFF_TICKS + 1) + 1);
    return pages[std::min(presses, pages.size()) - 1];
}

std::vector<PointBox> clickBoxes(const book::Book& book) {
    std::vector<int> xCuts, yCuts;
    for (const book::Page& page : book.pages) {
        for (const book::HotspotEntry& h : page.hotspots) {
            addEdges(xCuts, h.x1, h.x2, POINTER_MAX_X);
            addEdges(yCuts, h.y1, h.y2, POINTER_MAX_Y);
        }
    }
    xCuts = sortedCuts(std::move(xCuts), POINTER_MAX_X);
    yCuts = sortedCuts(std::move(yCuts), POINTER_MAX_Y);
    std::vector<PointBox> boxes;
    boxes.reserve((xCuts.size() - 1) * (yCuts.size() - 1));
    for (size_t j = 0; j + 1 < yCuts.size(); ++j) {
        for (size_t i = 0; i + 1 < xCuts.size(); ++i) {
            // A box ends one before the next cut, so boxes touch without overlapping. A single
            // hotspot from 10 to 20 gives columns 0..10, 11..19 and 20 up to the limit.
            boxes.push_back(PointBox{xCuts[i], yCuts[j], xCuts[i + 1] - 1, yCuts[j + 1] - 1});
        }
    }
    return boxes;
}

void Region::add(const PointBox& box) {
    // Area 0 marks an empty region, whose zeroed bounds must not be merged, or the box would
    // stretch to the point (0, 0).
    if (area == 0) {
        bounds = box;
    } else {
        bounds.left = std::min(bounds.left, box.left);
        bounds.top = std::min(bounds.top, box.top);
        bounds.right = std::max(bounds.right, box.right);
        bounds.bottom = std::max(bounds.bottom, box.bottom);
    }
    // Areas are simply summed, so the boxes added must not overlap; otherwise filled() would
    // compare a wrong total with the bounds.
    area += box.area();
}

Region pressablePart(const book::HotspotEntry& h) {
    PointBox box{std::max(h.x1 + 1, 0), std::max(h.y1 + 1, 0),
                 std::min(h.x2 - 1, static_cast<int>(POINTER_MAX_X)),
                 std::min(h.y2 - 1, static_cast<int>(POINTER_MAX_Y))};
    Region part;
    // A hotspot too narrow to have an inside, or wholly out of range, gives a reversed box and is
    // returned as an empty region.
    if (box.left <= box.right && box.top <= box.bottom) {
        part.add(box);
    }
    return part;
}

std::string whereInHotspot(const Region& region, const book::HotspotEntry& hotspot) {
    Region whole = pressablePart(hotspot);
    // Comparing areas is enough only if the region lies inside this hotspot, which callers must
    // ensure.
    if (region.area == whole.area) {
        return hotspot.kind == BUTTON_KIND ? "over the whole button" : "over the whole hotspot";
    }
    const PointBox& b = region.bounds;
    std::string where = region.filled() ? "at x " : "over parts of x ";
    where += range(b.left, b.right);
    where += ", y ";
    where += range(b.top, b.bottom);
    return where;
}

std::string edges(const book::HotspotEntry& h) {
    std::string text = "(";
    text += range(h.x1, h.x2);
    text += ", ";
    text += range(h.y1, h.y2);
    text += ")";
    return text;
}

Point pointNearMiddle(const std::vector<PointBox>& boxes, const book::HotspotEntry& hotspot) {
    // Binding the reference to a member of the returned Region keeps that temporary alive to the
    // end of the function.
    const PointBox& whole = pressablePart(hotspot).bounds;
    const int midX = (whole.left + whole.right) / 2;
    const int midY = (whole.top + whole.bottom) / 2;
    Point best{};
    int64_t bestDistance = INT64_MAX;
    for (const PointBox& b : boxes) {
        // Clamping the middle into a box gives that box's nearest point: for a middle of 15 and a
        // box from 17 to 19 it is 17. On equal distances the earlier box wins, and an empty list
        // gives (0, 0).
        Point p{std::clamp(midX, b.left, b.right), std::clamp(midY, b.top, b.bottom)};
        int64_t dx = p.x - midX, dy = p.y - midY;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = p;
        }
    }
    return best;
}

}  // namespace inspect
