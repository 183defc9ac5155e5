/*
 * Drives handleClick against a ten-page book in a scratch folder and checks which pages a press
 * shows, in what order and with what pointer state. The fixture runs the real loading and showing
 * code on a virtual machine and reads the results from its trace and display memory. The linker
 * routes loadPage through a wrapper that, while recording is on, notes the pointer state before a
 * load and changes the hold-off after it. A case therefore shows its start page first and turns
 * recording on just around the press.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "pointer/pointer_state.h"
#include "render/text.h"
#include "support/adapter_trace.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"

// The link wraps loadPage: each load during a press is seen with the hold-off
// and tracking it starts with.
void realLoadPage(int32_t n) asm("__real__Z8loadPagei");
// These labels are the names the linker's --wrap option uses for loadPage(int): calls from other
// object files land in __wrap_, and __real_ reaches the genuine function. If the signature
// changes, the mangled part must change in both.
void wrappedLoadPage(int32_t n) asm("__wrap__Z8loadPagei");

namespace {

struct Load {
    int32_t holdOffTicks;
    uint8_t tracking;
};
bool watchingLoads = false;
std::vector<Load> loads;
// What the hold-off has run down to by the end of a load, as if ticks passed.
constexpr int32_t HOLD_OFF_AFTER_LOAD = 5;

}  // namespace

void wrappedLoadPage(int32_t n) {
    if (watchingLoads) {
        // Taken before the real load, so it shows what the link set up. An earlier load in the
        // same press left 5 behind, so a following link that did not set the hold-off again would
        // be recorded with 5.
        loads.push_back({pointerState.holdOffTicks, pointerState.tracking});
    }
    realLoadPage(n);
    if (watchingLoads) {
        pointerState.holdOffTicks = HOLD_OFF_AFTER_LOAD;
    }
}

namespace {

using adapter_trace::Event;

// Two press points; every hotspot either covers one of them or neither.
constexpr int16_t PX = 100, PY = 100;
constexpr int16_t QX = 500, QY = 400;

// Spans 50 to 150 both ways, around P and clear of Q. The edge cases need these exact bounds: a
// press at 50 or 150 misses, one at 51 or 149 hits.
book::HotspotEntry covering(int16_t target) {
    return {1, target, 50, 50, 150, 150, {}};
}
book::HotspotEntry coveringQ(int16_t target) {
    return {1, target, 450, 350, 550, 450, {}};
}
book::HotspotEntry elsewhere(int16_t target) {
    return {1, target, 300, 300, 400, 400, {}};
}

// Ten pages; page n is a picture of value n whose palette entry 0 is n + 1
// in all three components, so the DAC writes tell which page was shown.
book::Book linkedBook() {
    book::Book b;
    b.pages.resize(10);
    for (size_t n = 0; n < b.pages.size(); ++n) {
        book::Page& page = b.pages[n];
        page.picture.assign(PICTURE_SIZE, static_cast<uint8_t>(n));
        page.palette[0] = page.palette[1] = page.palette[2] = static_cast<uint8_t>(n + 1);
    }
    // Page 0 has no hotspots.
    b.pages[1].hotspots = {covering(2), covering(3)};
    // Reached through index 0 of page 1, this page is searched from index 1 on, where nothing
    // covers P. A search restarted at index 0 would go on to page 8.
    b.pages[2].hotspots = {covering(8), elsewhere(8)};
    b.pages[3].hotspots = {covering(5)};
    // P goes from 4 to 7 by index 0, passes over page 7's index 0 and takes its index 1 to page 9,
    // whose index 2 misses. Q asks for page 25 and gets the last page, 9.
    b.pages[4].hotspots = {covering(7), coveringQ(25)};
    b.pages[5].hotspots = {covering(5), covering(6)};
    b.pages[6].hotspots = {covering(1), covering(1), elsewhere(3)};
    b.pages[7].hotspots = {covering(3), covering(9), coveringQ(-3)};
    b.pages[8].hotspots.assign(MAX_HOTSPOTS, covering(8));
    b.pages[9].hotspots = {covering(1), covering(1), elsewhere(5)};
    return b;
}

class LinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = folder_.string();
        book::writeFile(directory_ + "/data", book::serialize(linkedBook()));

        platform::Settings s;
        s.clock = platform::Clock::virtual_;
        s.standardOutputFd = -1;
        s.keepTrace = true;
        s.directory = directory_;
        machine_ = std::make_unique<platform::Machine>(s);

        composition_ = std::make_unique<FrameBuffer>();
        background_ = std::make_unique<FrameBuffer>();
        font_ = std::make_unique<Font>();
        compositionBuffer = glyphTarget = composition_.get();
        backgroundBuffer = background_.get();
        font = font_.get();
        // Reads font, so it has to come after font is pointed at the fixture's storage.
        buildGlyphMasks();
        loadCommonResources();
        ASSERT_EQ(pageTable.lastPage, 9);
    }
    void TearDown() override {
        // The machine goes first, while the buffers still exist; the globals are cleared before
        // the fixture's members free what they point to.
        machine_.reset();
        compositionBuffer = glyphTarget = backgroundBuffer = nullptr;
        font = nullptr;
    }

    // The pages shown since trace line `from`, in order.
    std::vector<int32_t> pagesShownSince(size_t from) const {
        std::vector<int32_t> pages;
        for (const Event& e : adapter_trace::parse(machine_->traceLines(), from)) {
            // The palette is blacked out before a page's own colours are written, so a zero red is
            // skipped. Storing n + 1 keeps page 0, written as 1, apart from that black.
            if (e.kind == Event::DAC && e.value == 0 && e.rgb[0] != 0) {
                pages.push_back(e.rgb[0] - 1);
            }
        }
        return pages;
    }
    size_t framesSince(size_t from) const {
        size_t frames = 0;
        for (const Event& e : adapter_trace::parse(machine_->traceLines(), from)) {
            frames += e.kind == Event::WINDOW && e.value == 0;
        }
        return frames;
    }
    int32_t pageOnScreen() const {
        uint8_t first = 0;
        machine_->copyDisplayMemory(&first, 0, 1);
        return first;
    }

    test_support::ScratchFolder folder_{"links"};
    std::string directory_;
    std::unique_ptr<platform::Machine> machine_;
    std::unique_ptr<FrameBuffer> composition_;
    std::unique_ptr<FrameBuffer> background_;
    std::unique_ptr<Font> font_;
};

TEST_F(LinksTest, APressFollowsEveryCoveringHotspotAtRisingIndices) {
    struct Case {
        const char* name;
        int32_t start;
        int16_t x, y;
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {"4 -> 7 -> 9 in one call; 7's lower index passed over", 4, PX, PY, {7, 9}},
        {"overlapping hotspots: the first, then the new page decides", 1, PX, PY, {2}},
        {"a link to its own page shows it again and goes on", 5, PX, PY, {5, 6}},
        {"nine hotspots to its own page: nine links", 8, PX, PY, std::vector<int32_t>(9, 8)},
        {"a target above the last page", 4, QX, QY, {9}},
        {"a target below 0", 7, QX, QY, {0}},
        {"no hotspots", 0, PX, PY, {}},
        {"nothing under the press", 4, 10, 10, {}},
        {"on the left edge", 3, 50, 100, {}},
        {"on the right edge", 3, 150, 100, {}},
        {"on the top edge", 3, 100, 50, {}},
        {"on the bottom edge", 3, 100, 150, {}},
        {"just inside the top-left corner", 3, 51, 51, {5, 6}},
        {"just inside the bottom-right corner", 3, 149, 149, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPage(c.start);
        showPage();
        pointerState.holdOffTicks = 0;
        size_t from = machine_->traceLines().size();
        loads.clear();

        watchingLoads = true;
        handleClick(c.x, c.y);
        watchingLoads = false;

        EXPECT_EQ(pagesShownSince(from), c.shown);
        EXPECT_EQ(framesSince(from), c.shown.size());
        EXPECT_EQ(pageOnScreen(), c.shown.empty() ? c.start : c.shown.back());
        // Every link sets the hold-off afresh before its load, which runs with
        // the pointer tracking.
        ASSERT_EQ(loads.size(), c.shown.size());
        for (const Load& load : loads) {
            EXPECT_EQ(load.holdOffTicks, HOLD_OFF_TICKS);
            EXPECT_EQ(load.tracking, 1);
        }
        // After a link, 5 shows that nothing set the hold-off again once the last load was over;
        // without one, 0 shows that the press left it alone.
        EXPECT_EQ(pointerState.holdOffTicks, c.shown.empty() ? 0 : HOLD_OFF_AFTER_LOAD);
        EXPECT_EQ(pointerState.tracking, 1);
    }
}

// Index 0 of page 4 covers P and would lead to page 7, so the count alone has to stop the press.
// With -1, a comparison made as unsigned would let it through.
TEST_F(LinksTest, ACountBelowOneFollowsNothing) {
    loadPage(4);
    showPage();
    hotspotCount = -1;  // the records of page 4 still cover the press
    pointerState.holdOffTicks = 0;
    size_t from = machine_->traceLines().size();
    handleClick(PX, PY);
    EXPECT_EQ(machine_->traceLines().size(), from);
    EXPECT_EQ(pointerState.holdOffTicks, 0);
}

}  // namespace
