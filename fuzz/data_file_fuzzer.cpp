// Any book as "data": the time-stamp check, the start-up loaders, every page
// loaded and composed, then page 0 shown and clicked at (and every page its
// links lead to shown), on one virtual PC for the whole run; one input in
// sixteen also runs the viewer's whole start-up up to the key that ends it.
// An input is a compact book (fuzz/compact_book.h), served to the viewer
// from memory as the whole book it stands for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "app/frame_buffers.h"
#include "app/main_routine.h"
#include "app/navigation.h"
#include "app/viewer_state.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "fuzz/compact_book.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "pointer/sprite.h"
#include "render/buttons.h"
#include "render/text.h"

namespace {

// The book of the current input, which the machine's served "data" reads.
fuzz_book::ExpandedBook book;
platform::Machine* machine = nullptr;
// As allocateFrameBuffers left them: composition, background.
FrameBuffer* frames[2] = {};

// The first steps of showPage, buttons and text off the screen, over what the
// frame holds: the picture under them steers no decision, and copying it in
// would cost more than the drawing.
void composePage() {
    drawButtons();
    if (pageText[0] != END_OF_TEXT) {
        drawPageText();
    }
}

int16_t middle(int16_t a, int16_t b) {
    return static_cast<int16_t>((int32_t{a} + b) / 2);
}

// A click in the middle of each hotspot of the page on screen, and at corners.
void clickAround() {
    int16_t xs[MAX_HOTSPOTS + 3];
    int16_t ys[MAX_HOTSPOTS + 3];
    int count = 0;
    for (int i = 0; i < hotspotCount; ++i) {
        xs[count] = middle(hotspots[i].x1, hotspots[i].x2);
        ys[count] = middle(hotspots[i].y1, hotspots[i].y2);
        ++count;
    }
    const int16_t corners[3][2] = {{0, 0}, {320, 240}, {639, 479}};
    for (const auto& c : corners) {
        xs[count] = c[0];
        ys[count] = c[1];
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        handleClick(xs[i], ys[i]);
    }
}

// The viewer's own start-up on the book, through the main loop's first look
// at the keyboard, where the key waiting ends it: the data file's check,
// the modes, the pointer, the frames and the loaders in their order, and the
// failure paths a book can take.
void startUp(uint16_t keyWord) {
    clearViewerState();
    // The buffer is never emptied by the viewer: a key stays waiting.
    machine->enterKey(keyWord);
    try {
        folioMain();
    } catch (const platform::ProgramExit&) {
        // a book the viewer refuses: it says so and ends
    }
    // What DOS gives back when a program ends: the blocks it still holds (a
    // frame already released is not one, and is refused harmlessly).
    for (void* block : {static_cast<void*>(compositionBuffer), static_cast<void*>(backgroundBuffer),
                        static_cast<void*>(cursorImages), static_cast<void*>(font)}) {
        if (block != nullptr) {
            pc::dos::release(block);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Settings settings;
    settings.directory = std::filesystem::temp_directory_path().string();
    settings.servedFile = platform::ServedFile{DATA_FILE_NAME, expectedDataTime,
                                               [](int64_t offset, uint8_t* into, int32_t count) {
                                                   return book.read(offset, into, count);
                                               }};
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    machine = new platform::Machine(settings);
    // The frames are kept across inputs: the viewer never reads one before
    // filling it, and a fresh pair each time costs page faults and unmaps
    // that dwarf the loaders.
    allocateFrameBuffers();
    frames[0] = compositionBuffer;
    frames[1] = backgroundBuffer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    book.load(std::span(bytes, size));
    // The time-stamp check the start-up makes, against any time.
    int32_t time = expectedDataTime;
    if (size >= 4) {
        std::memcpy(&time, bytes + size - 4, sizeof time);
    }
    if (checkDataFile(DATA_FILE_NAME, time) != (time == expectedDataTime ? 1 : 0)) {
        __builtin_trap();  // the served book has the book's time
    }
    // One input in sixteen (by its last byte) starts the viewer whole: each
    // start takes fresh frames and sets the modes, which the rest leaves out.
    if (size > 0 && (bytes[size - 1] & 0x0F) == 0) {
        startUp(static_cast<uint16_t>(bytes[0] << 8 | bytes[size - 1]));
    }
    // Every input starts from the data of a freshly loaded program.
    clearViewerState();
    compositionBuffer = frames[0];
    backgroundBuffer = frames[1];
    glyphTarget = compositionBuffer;
    restoreSource = compositionBuffer;
    loadCursorImages();
    loadFont();
    loadCommonResources();
    if (cursorImages != nullptr && font != nullptr && pageTable.lastPage >= 0) {
        buildGlyphMasks();
        // Every page composed as showPage composes it. Putting a frame and
        // its palette out does the same whatever the page holds and costs
        // most of a showPage: only page 0 and the pages its clicks lead to
        // are shown in full.
        for (int32_t n = 0; n <= pageTable.lastPage; ++n) {
            loadPage(n);
            composePage();
        }
        loadPage(0);
        showPage();
        clickAround();
        loadPage(-1);
        loadPage(pageTable.lastPage + 1);
    }
    pc::dos::release(cursorImages);
    pc::dos::release(font);
    return 0;
}
