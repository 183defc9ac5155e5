/*
 * Turns clicks into a graph of pages and searches it from page 0. Each click box is tried on all
 * pages at once, giving every page the set of pages its clicks end on. The search over those sets
 * finds the unreachable pages, and the same sets show which pages have no way out.
 */
#include "tools/pack/inspect/reach_lint.h"

#include <algorithm>
#include <deque>
#include <set>

#include "tools/pack/inspect/click_paths.h"

namespace inspect {

void lintReach(const BookFile& file, std::vector<Finding>& out) {
    const book::Book& book = file.book;
    const size_t pageCount = book.pages.size();
    if (pageCount == 0) {
        return;
    }
    // Where the clicks on each page end, as the viewer follows them.
    const std::vector<PointBox> boxes = clickBoxes(book);
    std::vector<std::set<int>> endsOf(pageCount);
    for (const PointBox& box : boxes) {
        // One corner stands for the whole box. The answer is indexed by the page clicked on, and a
        // negative entry adds no link.
        std::vector<int> ends = clickEndsAt(book, box.left, box.top);
        for (size_t k = 0; k < pageCount; ++k) {
            if (ends[k] >= 0) {
                endsOf[k].insert(ends[k]);
            }
        }
    }
    std::vector<bool> reached(pageCount, false);
    std::deque<int> queue{0};
    reached[0] = true;
    while (!queue.empty()) {
        int k = queue.front();
        queue.pop_front();
        for (int to : endsOf[static_cast<size_t>(k)]) {
            if (!reached[static_cast<size_t>(to)]) {
                // Marked when queued, not when taken out, so a page enters the queue once and
                // loops between pages end.
                reached[static_cast<size_t>(to)] = true;
                queue.push_back(to);
            }
        }
    }
    for (size_t k = 0; k < pageCount; ++k) {
        const int page = static_cast<int>(k);
        if (!reached[k]) {
            out.push_back(Finding{Severity::note, "unreachable", page, -1,
                                  "no click from page 0 on ends on this page"});
        }
        // A click that ends on its own page is no way out: page 3 with the set {3} is still a dead
        // end.
        bool wayOut =
            std::any_of(endsOf[k].begin(), endsOf[k].end(), [&](int to) { return to != page; });
        if (file.pages[k].complete && !wayOut) {
            out.push_back(Finding{Severity::note, "dead-end", page, -1,
                                  "no click leads from this page to another: a reader can "
                                  "only close the book here"});
        }
    }
}

}  // namespace inspect
