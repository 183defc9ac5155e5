/*
 * Starts a virtual X server, finds windows on it, reads their pixels back and asks them to close.
 * A Server has to be constructed first, because its constructor sets DISPLAY, through which
 * xdotool, xwd and the Xlib connection reach the new server. findWindow then yields a window id as
 * decimal text, which captureWindow hands to xwd and requestClose parses. Both window lookups go
 * through run, so a command that fails shows up as empty or short output rather than as an error.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace x_session {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Counts the zero bits below the mask's lowest set bit, so 0x00ff0000 gives 16. A zero mask gives
// 0; without the first test the loop would never end.
int shiftOf(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

Server::Server(int width, int height) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe");
    }
    std::string fd = std::to_string(pipeFds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end but inherits the write end, whose number it was given after
    // -displayfd.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the read loop: while it stays open, an
    // Xvfb that exits without writing would never cause end of file, and the loop would block.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    char c;
    // Blocks until the newline, and also stops at end of file or a read error, which leaves number
    // empty if nothing came.
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipeFds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb gave no display");
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    // Toolkits that prefer Wayland would otherwise open their windows on the user's session
    // instead of this server.
    unsetenv("WAYLAND_DISPLAY");
}

Server::~Server() {
    // The test matters because kill with -1, the initial pid_, would signal every process it may
    // reach. waitpid then reaps the child so that no zombie stays behind.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer;
    size_t got;
    // Appends by count, not as a C string, because xwd output is binary and contains zero bytes.
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    pclose(pipe);
    return output;
}

std::optional<std::string> findWindow(const std::string& name, int timeoutSeconds) {
    // The steady clock keeps the timeout right when the system time changes. With a timeout of 0
    // the loop normally ends before any search.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string found = run("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null");
        // Takes the first complete line: "123\n456\n" gives "123". Empty output means no match
        // yet, so the search is repeated after a short sleep.
        if (size_t end = found.find('\n'); end != std::string::npos && end > 0) {
            return found.substr(0, end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<Capture> captureWindow(const std::string& windowId) {
    std::string xwd = run("xwd -silent -id " + windowId + " 2>/dev/null");
    const auto* bytes = reinterpret_cast<const uint8_t*>(xwd.data());
    // 100 bytes are 25 header fields of 4 bytes, so every field read below, the last being number
    // 19, lies inside the output. A failed xwd ends here too.
    if (xwd.size() < 100) {
        return std::nullopt;
    }
    auto field = [&](int index) { return bigEndian32(bytes + index * 4); };
    uint32_t headerSize = field(0);
    uint32_t width = field(4), height = field(5);
    uint32_t byteOrder = field(7);
    uint32_t bitsPerPixel = field(11), bytesPerLine = field(12);
    uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    uint32_t colours = field(19);
    // The pixels follow the header and a colour table of 12 bytes per entry: a header of 108 bytes
    // with 256 colours puts them at 108 + 3072 = 3180.
    size_t pixelsAt = headerSize + colours * 12;
    if (bitsPerPixel != 32 || xwd.size() < pixelsAt + size_t{bytesPerLine} * height) {
        return std::nullopt;
    }
    Capture capture;
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
    capture.rgb.resize(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by bytesPerLine, not width * 4, since a row may carry padding.
        const uint8_t* row = bytes + pixelsAt + size_t{y} * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            // Order 0 means the least significant byte comes first: bytes 99 66 33 00 (hex) become
            // 0x00336699. With a red mask of 0x00ff0000, the lines below then take 0x33 as red.
            uint32_t value = byteOrder == 0 ? (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                                                  (uint32_t{p[1]} << 8) | p[0]
                                            : bigEndian32(p);
            uint8_t* out = &capture.rgb[(size_t{y} * width + x) * 3];
            out[0] = static_cast<uint8_t>((value & redMask) >> shiftOf(redMask));
            out[1] = static_cast<uint8_t>((value & greenMask) >> shiftOf(greenMask));
            out[2] = static_cast<uint8_t>((value & blueMask) >> shiftOf(blueMask));
        }
    }
    return capture;
}

void requestClose(const std::string& windowId) {
    // A window gone already is the test's failure to see, not a reason for
    // Xlib to end the test process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error("no display");
    }
    // Parsed in base 10, the form xdotool prints; an id written as 0x... would come out as 0.
    Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib send the data as the long values in data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

}  // namespace x_session
