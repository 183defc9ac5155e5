// The viewer in the browser: the program on the page's only thread, with
// cooperative ticks; the page's front end reaches the machine only through
// the functions below, as a monitor, a mouse and a keyboard would.
#include <emscripten.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_routine.h"
#include "content/page_place.h"
#include "platform/key_codes.h"
#include "platform/machine.h"
#include "platform/monotonic_clock.h"

namespace {

// Where the page puts the book before the program starts.
constexpr char BOOK_FOLDER[] = "/book";

// The page table of the book the page put in the viewer's file system.
std::vector<uint32_t> readPageTable() {
    std::vector<uint8_t> head(pages::PAGE_TABLE_END);
    std::ifstream in(std::string(BOOK_FOLDER) + "/" + DATA_FILE_NAME, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return pages::pageOffsets(head);
}

// The machine of this run: set by main for the program's lifetime; read by
// the front end's calls, which come only while the program waits.
platform::Machine* machine = nullptr;

// What the front end draws from: copied on request.
struct Screen {
    uint32_t generation;
    uint32_t mode;
    uint8_t dac[platform::DAC_ENTRIES * 3];
    uint8_t pixels[640 * 480];
};
Screen screen;

// The book's page table, read before the program starts: with the last seek
// into "data" it tells the page shown.
std::vector<uint32_t> pageOffsets;

// Waits on the page until the time has come or the front end has woken the
// viewer (a key), the program's stack put aside meanwhile. The screen can
// have changed only since the last wait: the front end looks at it now (and
// holds the wait back while the page is hidden).
// (The bodies of EM_JS and EM_ASYNC_JS are JavaScript.)
// clang-format off
EM_ASYNC_JS(void, waitOnPage, (double milliseconds), {
    await Module.onViewerWait();
    await new Promise(resolve => {
        let timer = null;
        const wake = () => {
            clearTimeout(timer);
            Module.wakeViewer = null;
            resolve();
        };
        Module.wakeViewer = wake;
        if (milliseconds >= 0) {
            // Timers count whole milliseconds and may round down: rounded up,
            // the wait never ends before its time and has to be waited again.
            timer = setTimeout(wake, Math.ceil(milliseconds));
        }
    });
});

void hostWait(int64_t untilNs) {
    if (untilNs < 0) {
        waitOnPage(-1);
        return;
    }
    const int64_t left = untilNs - platform::monotonicNs();
    waitOnPage(left > 0 ? static_cast<double>(left) / 1e6 : 0);
}

EM_JS(void, reportEnd, (int status, const char* output), {
    Module.onViewerEnd(status, UTF8ToString(output));
});
// clang-format on

platform::Modifiers modifiersOf(int shift, int ctrl, int alt) {
    return platform::Modifiers{shift != 0, ctrl != 0, alt != 0};
}

int enter(std::optional<uint16_t> word) {
    return word && machine != nullptr && machine->enterKey(*word) ? 1 : 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void folio_move_mouse(int x, int y) {
    if (machine != nullptr) {
        machine->moveMouse(x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void folio_set_buttons(int mask) {
    if (machine != nullptr) {
        machine->setMouseButtons(static_cast<uint16_t>(mask));
    }
}

// A key that makes a character (ASCII, with Shift already applied; Escape,
// Enter, Tab and Backspace as their control characters). 1 when it went into
// the buffer.
EMSCRIPTEN_KEEPALIVE int folio_character_key(int character, int shift, int ctrl, int alt) {
    if (character < 0 || character > 0x7E) {
        return 0;
    }
    if (character == '\t' && shift != 0) {
        return enter(uint16_t{0x0F00});  // Shift+Tab: the back tab, an extended code
    }
    return enter(platform::keyWordWithModifiers(static_cast<char>(character),
                                                modifiersOf(shift, ctrl, alt)));
}

// A key that makes an extended code, numbered as platform::ExtendedKey.
EMSCRIPTEN_KEEPALIVE int folio_extended_key(int key, int shift, int ctrl, int alt) {
    if (key < 0 || key > static_cast<int>(platform::ExtendedKey::Delete)) {
        return 0;
    }
    return enter(platform::keyWordForExtendedKey(static_cast<platform::ExtendedKey>(key),
                                                 modifiersOf(shift, ctrl, alt)));
}

// How often the mouse driver has answered the viewer's poll: once a tick.
// Tests count the viewer's hold-off after a link in these.
EMSCRIPTEN_KEEPALIVE uint32_t folio_mouse_polls() {
    return machine != nullptr ? static_cast<uint32_t>(machine->mouseStatusAnswers()) : 0;
}

// The page the viewer shows, as an index into the page table; -1 before the
// first page is loaded.
EMSCRIPTEN_KEEPALIVE int folio_shown_page() {
    if (machine == nullptr) {
        return -1;
    }
    return pages::pageAt(pageOffsets, machine->lastFileSeek()).value_or(-1);
}

// Changes whenever the screen may have changed: a mode set, a DAC write, or
// a window move, which comes before the program draws through the window.
EMSCRIPTEN_KEEPALIVE uint32_t folio_screen_hint() {
    return machine != nullptr
               ? static_cast<uint32_t>(machine->displayGeneration() + machine->windowMoves())
               : 0;
}

// The screen as a monitor sees it, copied now: generation, mode number, the
// DAC (6-bit red, green, blue) and the first 640 x 480 bytes of display memory.
EMSCRIPTEN_KEEPALIVE const Screen* folio_copy_screen() {
    if (machine != nullptr) {
        screen.generation = static_cast<uint32_t>(machine->displayGeneration());
        screen.mode = machine->modeNumber();
        machine->copyDac(screen.dac);
        machine->copyDisplayMemory(screen.pixels, 0, sizeof screen.pixels);
    }
    return &screen;
}

}  // extern "C"

int main() {
    platform::Settings settings;
    settings.ticks = platform::Ticks::cooperative;
    settings.clock = platform::Clock::real;
    settings.directory = BOOK_FOLDER;
    settings.standardOutputFd = -1;
    settings.hostWait = hostWait;
    pageOffsets = readPageTable();
    int status = -1;
    std::string output;
    {
        platform::Machine pc(settings);
        machine = &pc;
        status = pc.run(folioMain);
        output = pc.standardOutput();
        machine = nullptr;
    }
    reportEnd(status, output.c_str());
    return status;
}
