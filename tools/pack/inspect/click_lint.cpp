/*
 * Finds presses that carry the reader past the page a hotspot leads to, and words them as
 * findings. lintClicks cuts the screen into boxes, works out for each box where a click ends on
 * every page, and from those ends what a held press does. Boxes of a page with the same outcome
 * are gathered under one key, so that one finding covers them together. Once all boxes are
 * gathered, clickThrough and holdThrough turn the groups of each page into messages, working out
 * the links again at one point chosen from the group.
 */
#include "tools/pack/inspect/click_lint.h"

#include <algorithm>
#include <map>
#include <string>

#include "pointer/pointer_state.h"
#include "tools/pack/inspect/click_paths.h"
#include "tools/pack/inspect/text_view.h"

namespace inspect {
namespace {

// The boxes of one page where one thing happens, keyed by what happens.
struct Group {
    // Index of the hotspot on the starting page that the press hits first.
    int hotspot = 0;
    std::vector<PointBox> boxes;
    // Grows with boxes, so that the message can say which part of the hotspot is affected.
    Region region;
};
using Groups = std::map<std::vector<int>, Group>;

// Creates the group on first use of the key. Callers put the hotspot first in the key, so setting
// it again for a later box writes the same value, and the map lists a page's groups in hotspot
// order.
void addTo(Groups& groups, std::vector<int> key, int hotspot, const PointBox& box) {
    Group& g = groups[std::move(key)];
    g.hotspot = hotspot;
    g.boxes.push_back(box);
    g.region.add(box);
}

// Gives "page 4", "pages 2 and 5" or "pages 2, 5 and 7". The list should hold at least one page.
std::string pageList(const std::vector<int>& pages) {
    std::string out = pages.size() == 1 ? "page " : "pages ";
    for (size_t i = 0; i < pages.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + std::to_string(pages[i]);
    }
    return out;
}

std::string pointText(Point p) {
    return '(' + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Looks the hotspot up on the page the link starts from, not the one it leads to, so the link must
// come from this same book.
std::string linkText(const book::Book& book, const FollowedLink& link) {
    const book::HotspotEntry& h =
        book.pages[static_cast<size_t>(link.page)].hotspots[static_cast<size_t>(link.hotspot)];
    return "to page " + std::to_string(link.to) + " by page " + std::to_string(link.page) +
           "'s hotspot " + std::to_string(link.hotspot) + " " + edges(h);
}

// The pages a click shows and leaves at once for another, bar the ones the
// reader sees anyway: where it starts and where it ends. A hotspot that
// shows its own page again hides nothing.
std::vector<int> passedPages(const std::vector<FollowedLink>& links) {
    // For links 1 to 2, 2 to 3 and 3 to 4 the result is 2 and 3. An empty list or a single link
    // gives nothing, because the loop body does not run and back() and front() are not reached.
    std::vector<int> passed;
    for (size_t k = 0; k + 1 < links.size(); ++k) {
        int page = links[k].to;
        // The first test skips a page that links to itself, the next two the pages where the click
        // ends and starts, and the search keeps a page from being listed twice. For 1 to 2 and
        // back to 1, page 2 is still reported.
        if (page != links[k + 1].to && page != links.back().to && page != links.front().page &&
            std::find(passed.begin(), passed.end(), page) == passed.end()) {
            passed.push_back(page);
        }
    }
    return passed;
}

Finding hotspotFinding(Severity severity, const char* code, int page, int hotspot,
                       const book::HotspotEntry& h, std::string message) {
    Finding f{severity, code, page, hotspot, std::move(message)};
    // Only a button has its label added as a name, in quotes; other kinds leave hotspotName as it
    // was.
    if (h.kind == BUTTON_KIND) {
        f.hotspotName = '\'' + glyphString(h.label) + '\'';
    }
    return f;
}

void clickThrough(const book::Book& book, int page, const Groups& groups,
                  std::vector<Finding>& out) {
    for (const auto& [key, group] : groups) {
        const book::HotspotEntry& h =
            book.pages[static_cast<size_t>(page)].hotspots[static_cast<size_t>(group.hotspot)];
        Point at = pointNearMiddle(group.boxes, h);
        // The key holds every link followed, so any point of the group gives the same list. It has
        // at least two links, since passedPages found a page between them, which makes links[0]
        // and the loop from 1 sound.
        std::vector<FollowedLink> links = followClick(book, page, at.x, at.y);
        std::string text = "a click at " + pointText(at) + " shows page " +
                           std::to_string(links[0].to) + " and goes on ";
        for (size_t k = 1; k < links.size(); ++k) {
            text += (k == 1 ? "" : ", then ") + linkText(book, links[k]);
        }
        text += "; the reader never sees " + pageList(passedPages(links)) + " (" +
                whereInHotspot(group.region, h) + ")";
        // Here the reader ends on the page the click started from, so the message also says that
        // nothing seems to happen.
        if (links.back().to == page) {
            text += "; the click comes back to page " + std::to_string(page) +
                    " and seems to do nothing";
        }
        out.push_back(hotspotFinding(Severity::warning, "click-through", page, group.hotspot, h,
                                     text + "; give the page reached no later hotspot there"));
    }
}

void holdThrough(const book::Book& book, int page, const Groups& groups,
                 std::vector<Finding>& out) {
    for (const auto& [key, group] : groups) {
        const book::HotspotEntry& h =
            book.pages[static_cast<size_t>(page)].hotspots[static_cast<size_t>(group.hotspot)];
        Point at = pointNearMiddle(group.boxes, h);
        HeldPress held = holdPress(book, page, at.x, at.y);
        int landing = held.pages[0];
        // The group exists because a later press moved to another page, so a click on the landing
        // page follows at least one link and back() is valid. The key holds pages, not links, so
        // the hotspot named is the one at the chosen point.
        std::vector<FollowedLink> onward = followClick(book, landing, at.x, at.y);
        std::string text = "a press held at " + pointText(at) + " goes on from page " +
                           std::to_string(landing) + " half a second after the click, " +
                           linkText(book, onward.back()) + "; after one second it shows page " +
                           std::to_string(held.pageAfterTicks(TICK_RATE)) + ", after two page " +
                           std::to_string(held.pageAfterTicks(2 * TICK_RATE));
        if (held.endless) {
            text += ", and it turns pages for as long as it is held";
        }
        out.push_back(hotspotFinding(Severity::note, "hold-through", page, group.hotspot, h,
                                     text + " (" + whereInHotspot(group.region, h) + ")"));
    }
}

}  // namespace

void lintClicks(const BookFile& file, std::vector<Finding>& out) {
    const book::Book& book = file.book;
    const size_t pageCount = book.pages.size();
    // Both are indexed by starting page and filled box by box, so findings can come out page by
    // page afterwards.
    std::vector<Groups> through(pageCount), held(pageCount);
    // Box by box, every page: what a click there does on each page is all a
    // held press needs.
    for (const PointBox& box : clickBoxes(book)) {
        std::vector<std::vector<FollowedLink>> clicks(pageCount);
        std::vector<int> ends(pageCount, -1);
        for (size_t k = 0; k < pageCount; ++k) {
            // The top left corner stands for the whole box, since all its points lie in the same
            // hotspots.
            clicks[k] = followClick(book, static_cast<int>(k), box.left, box.top);
            if (!clicks[k].empty()) {
                ends[k] = clicks[k].back().to;
            }
        }
        for (size_t k = 0; k < pageCount; ++k) {
            const std::vector<FollowedLink>& links = clicks[k];
            // A page not read in full is left out as a starting page, but its links still count in
            // ends when another page leads to it.
            if (!file.pages[k].complete || links.empty()) {
                continue;
            }
            const int hotspot = links[0].hotspot;
            if (!passedPages(links).empty()) {
                // Hotspot 3 of page 1 leading to page 2, where hotspot 5 is hit next, gives the
                // key 3, 1, 3, 2, 5.
                std::vector<int> key{hotspot};
                for (const FollowedLink& link : links) {
                    key.insert(key.end(), {link.page, link.hotspot});
                }
                addTo(through[k], std::move(key), hotspot, box);
            }
            HeldPress press = holdPress(ends, static_cast<int>(k));
            // Presses that keep showing the first page reached are not reported, even if they go
            // on without end: pages 2, 2, 2 are left out, while 2, 3 count.
            bool movesOn = std::any_of(press.pages.begin(), press.pages.end(),
                                       [&](int p) { return p != press.pages[0]; });
            if (movesOn) {
                // The endless flag is part of the key because the message differs for it.
                std::vector<int> key{hotspot, press.endless ? 1 : 0};
                key.insert(key.end(), press.pages.begin(), press.pages.end());
                addTo(held[k], std::move(key), hotspot, box);
            }
        }
    }
    for (size_t k = 0; k < pageCount; ++k) {
        clickThrough(book, static_cast<int>(k), through[k], out);
        holdThrough(book, static_cast<int>(k), held[k], out);
    }
}

}  // namespace inspect
