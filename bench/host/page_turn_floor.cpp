// The floors of page-turns' figures, each done plainly N times. A page turn:
// what the turn cannot do without, over the book's page 1: one pread of the
// page's block from the book's file, then two plain copies of 307,200 bytes
// (the picture into the composition, the composition out). An idle tick on
// the virtual clock: what it cannot do without while the tick stays in
// signal context, the processor's own raise of it: one signal the thread
// sends itself with it unblocked (tgkill, the two ids known: one system
// call), delivered on the way out of that call, a handler that only counts,
// and its return (rt_sigreturn). Prints "turn NS" and "signal NS",
// nanoseconds of CPU time each (as page-turns takes the viewer's: on a busy
// machine the wall clock also counts other programs' turns on the core).
//
//     folio_page_turn_floor BOOK_FOLDER N
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/layout.h"

namespace {

volatile uint8_t sink = 0;
volatile sig_atomic_t handled = 0;

int64_t cpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void onSignal(int) {
    handled = handled + 1;
}

double signalNs(long count) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGRTMIN, &action, nullptr);
    const pid_t process = getpid(), thread = gettid();
    const int64_t start = cpuNs();
    for (long i = 0; i < count; ++i) {
        tgkill(process, thread, SIGRTMIN);
    }
    return static_cast<double>(cpuNs() - start) / static_cast<double>(count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: folio_page_turn_floor BOOK_FOLDER N\n", stderr);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/" + DATA_FILE_NAME;
    const long turns = std::strtol(argv[2], nullptr, 10);
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || turns <= 0) {
        std::perror("folio_page_turn_floor");
        return 1;
    }
    uint8_t head[PAGE_OFFSETS_OFFSET + 8];
    if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
        std::fputs("folio_page_turn_floor: the book has fewer than two pages\n", stderr);
        return 1;
    }
    uint32_t offset = 0;
    std::memcpy(&offset, head + PAGE_OFFSETS_OFFSET + 4, sizeof offset);  // page 1, little-endian
    std::vector<uint8_t> block(TEXT_POSITION), composition(PICTURE_SIZE), screen(PICTURE_SIZE);
    const int64_t start = cpuNs();
    for (long i = 0; i < turns; ++i) {
        if (pread(fd, block.data(), block.size(), offset) != static_cast<ssize_t>(block.size())) {
            std::perror("folio_page_turn_floor: pread");
            return 1;
        }
        std::memcpy(composition.data(), block.data() + PICTURE_POSITION, PICTURE_SIZE);
        std::memcpy(screen.data(), composition.data(), PICTURE_SIZE);
        sink = sink + screen[static_cast<size_t>(i) % PICTURE_SIZE];  // the copies are used
    }
    const double ns = static_cast<double>(cpuNs() - start);
    close(fd);
    std::printf("turn %.1f\nsignal %.1f\n", ns / static_cast<double>(turns), signalNs(turns));
    return 0;
}
