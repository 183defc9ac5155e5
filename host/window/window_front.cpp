#include "host/window/window_front.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/end_supervisor.h"
#include "host/screenshot.h"
#include "host/session.h"
#include "host/window/keyboard.h"
#include "host/window/scaling.h"
#include "host/window/screen_changes.h"
#include "tools/screen/screen_image.h"

namespace host {

namespace {

constexpr int NO_WINDOW_STATUS = 2;
constexpr uint8_t TEXT_MODE = 0x03;
constexpr uint16_t LEFT_BUTTON = 1;
constexpr uint16_t RIGHT_BUTTON = 2;
// How often the screen is looked at while the machine runs: about one
// refresh, so that a change shows within one, however many input events
// arrive in between (they are taken once per check). While the viewer rests
// with its ticks deferred and the screen is shown, the window waits for its
// events, or for the machine's word that its ticks run again.
constexpr auto CHECK_INTERVAL = std::chrono::milliseconds(16);

// The book's folder name, for the title.
std::string bookTitle(const std::string& book) {
    std::filesystem::path path = std::filesystem::absolute(book).lexically_normal();
    std::string name = path.filename().string();
    if (name.empty()) {
        name = path.parent_path().filename().string();
    }
    return name.empty() ? "folio" : name + " - folio";
}

// FOLIO_PRESENT_LOG names a file that gets one line per presented frame: the
// host's CLOCK_REALTIME in nanoseconds and the colour at the screen's centre.
// The click-to-photon measurement reads it.
class PresentLog {
  public:
    PresentLog() {
        if (const char* path = std::getenv("FOLIO_PRESENT_LOG")) {
            file_ = std::fopen(path, "w");
        }
    }
    ~PresentLog() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    void presented(const std::vector<uint32_t>& pixels) {
        if (file_ == nullptr) {
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        size_t centre = screen::SCREEN_PIXELS_HIGH / 2 * screen::SCREEN_PIXELS_WIDE +
                        screen::SCREEN_PIXELS_WIDE / 2;
        std::fprintf(file_, "%lld %06x\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                     static_cast<unsigned>(pixels[centre]));
        std::fflush(file_);
    }

  private:
    FILE* file_ = nullptr;
};

// True when the renderer is OpenGL without a graphics processor behind it
// (Mesa's llvmpipe, softpipe or swrast: an X server without one, like Xvfb).
bool onSoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name) != "opengl") {
        return false;
    }
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GL_RENDERER_NAME) : nullptr;
    if (name == nullptr) {
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos ||
           text.find("softpipe") != std::string_view::npos ||
           text.find("swrast") != std::string_view::npos;
}

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The part of the output that rows first .. end - 1 of the screen cover,
// clipped to the output.
SDL_Rect outputRows(const Placement& placement, int first, int end, int outputWidth,
                    int outputHeight) {
    SDL_Rect rows{placement.x, placement.y + first * placement.scale, placement.width,
                  (end - first) * placement.scale};
    SDL_Rect output{0, 0, outputWidth, outputHeight};
    SDL_Rect clipped{};
    return SDL_IntersectRect(&rows, &output, &clipped) ? clipped : SDL_Rect{};
}

class Window {
  public:
    explicit Window(Session& session) : session_(session) {}
    ~Window() {
        picture_.reset();
        texture_.reset();
        renderer_.reset();
        window_.reset();
        // SDL is left initialised until the process ends: SDL_Quit unloads
        // the X libraries it opened, which hides their own allocations'
        // origins from leak checkers, and ending the process closes the
        // connection anyway.
    }

    // False (said on standard error) when no window can be opened.
    bool open();
    int run();

  private:
    using Clock = std::chrono::steady_clock;

    // Starts the viewer, and the script's thread when there is a script.
    void startRun();
    // Waits for window events (until the next check is due, unless the
    // machine rests) and handles them.
    void takeEvents();
    // Shows what the machine shows and follows the end of its run; the
    // status to return when folio is to end.
    std::optional<int> followMachine();
    void handle(const SDL_Event& event);
    // The latest pointer motion, given to the machine once per batch of
    // events (and before any other input, to keep the order).
    void takeMotion();
    // From the processor thread: its ticks run again, so the screen may change.
    static void wakeWindow(void*);
    // screenChanged: ScreenChanges has new rows for the picture. whole: the
    // window's every pixel is to be drawn again (shown, exposed, resized).
    void present(bool screenChanged, bool whole);
    // The software way: rows first .. end - 1 into the window's surface.
    void presentOnSurface(int first, int end, bool whole);
    void moveMouse(int windowX, int windowY);
    void takeScreenshot();
    // Fullscreen fills the display with or without a window manager; leaving
    // it puts the window back where and as large as it was.
    void setFullscreen(bool full);
    // The window seen for the first time, fullscreen when asked for.
    void show();

    Session& session_;
    std::unique_ptr<SDL_Window, SdlDeleter> window_;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
    std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
    // Where no graphics processor draws: pixels_ as a surface, blitted into
    // the window's own surface without a renderer, so that only the changed
    // rows are scaled and sent to the display server.
    std::unique_ptr<SDL_Surface, SdlDeleter> picture_;
    ScreenChanges changes_;
    std::vector<uint32_t> pixels_ =
        std::vector<uint32_t>(screen::SCREEN_PIXELS_WIDE * screen::SCREEN_PIXELS_HIGH);
    PresentLog log_;
    Placement placement_;
    std::optional<SDL_Rect> windowed_;
    bool redraw_ = true;
    bool cursorShown_ = true;
    bool sawPicture_ = false;
    uint16_t buttons_ = 0;

    // The loop of run(), main thread only.
    std::thread scriptThread_;
    bool running_ = true;  // a viewer runs, or its end has not been followed yet
    int status_ = 0;
    Clock::time_point nextCheck_;
    // The last check found the machine resting and nothing new to show.
    bool resting_ = false;
    // Events were taken since the last check, or before it: the next ones
    // wait for the check (a moving pointer sends one a millisecond or more).
    bool eventsTaken_ = false;
    bool eventsBefore_ = false;
    std::optional<std::pair<int, int>> motion_;
};

bool Window::open() {
    // The session's supervisor takes SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only drivers that show something to a person, and only those whose
    // display server is there; the off-screen ones are no window.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        std::string drivers;
        if (std::getenv("DISPLAY") != nullptr) {
            drivers += "x11,";
        }
        if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
            drivers += "wayland,";
        }
        drivers += "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
            std::getenv("WAYLAND_DISPLAY") == nullptr) {
            // The console's driver was the last try; its complaint would mislead.
            std::fprintf(stderr,
                         "folio: no display: DISPLAY and WAYLAND_DISPLAY are unset; try "
                         "--headless\n");
        } else {
            std::fprintf(stderr, "folio: no window can be opened (%s); try --headless\n",
                         SDL_GetError());
        }
        return false;
    }
    const Options& options = session_.options();
    SDL_Rect usable{};
    bool screenKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    int scale = screenKnown ? fittingScale(usable.w, usable.h) : 1;
    if (options.scale && (!screenKnown || *options.scale <= scale)) {
        scale = *options.scale;
    } else if (options.scale) {
        std::fprintf(stderr, "folio: --scale %d does not fit the screen (%d x %d); showing at %d\n",
                     *options.scale, usable.w, usable.h, scale);
    }
    // Hidden until its renderer is chosen: choosing may create the X window
    // anew, and only the final one should ever be seen.
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    window_.reset(SDL_CreateWindow(bookTitle(options.book).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, screen::SCREEN_PIXELS_WIDE * scale,
                                   screen::SCREEN_PIXELS_HIGH * scale, flags));
    if (window_) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
        if (renderer_ && onSoftwareOpenGl(renderer_.get())) {
            // OpenGL drawn by the processor costs several times what SDL's own
            // blitter does for one 640 x 480 picture; and a renderer sends
            // the whole window on every present.
            renderer_.reset();
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            picture_.reset(SDL_CreateRGBSurfaceWithFormatFrom(
                pixels_.data(), screen::SCREEN_PIXELS_WIDE, screen::SCREEN_PIXELS_HIGH, 32,
                screen::SCREEN_PIXELS_WIDE * 4, SDL_PIXELFORMAT_RGB888));
            if (picture_ && SDL_GetWindowSurface(window_.get()) != nullptr) {
                show();
                return true;
            }
            picture_.reset();  // no surface of its own: SDL's software renderer, then
            renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        }
    }
    if (renderer_) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, screen::SCREEN_PIXELS_WIDE,
                                         screen::SCREEN_PIXELS_HIGH));
    }
    if (!texture_) {
        std::fprintf(stderr, "folio: no window can be opened (%s); try --headless\n",
                     SDL_GetError());
        return false;
    }
    show();
    return true;
}

void Window::show() {
    if (session_.options().fullscreen) {
        setFullscreen(true);
    }
    SDL_ShowWindow(window_.get());
}

void Window::setFullscreen(bool full) {
    SDL_Window* window = window_.get();
    if (full) {
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0) {
            return;
        }
        SDL_Rect windowed{};
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        windowed_ = windowed;
        // With no window manager nobody acts on the fullscreen request, so
        // the window first covers the display itself; a window manager then
        // makes it fullscreen proper.
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        if (windowed_) {
            SDL_SetWindowSize(window, windowed_->w, windowed_->h);
            SDL_SetWindowPosition(window, windowed_->x, windowed_->y);
        }
    }
    redraw_ = true;
}

void Window::moveMouse(int windowX, int windowY) {
    ScreenPoint point = screenPointAt(placement_, windowX, windowY);
    bool over = point.x >= 0 && point.x < screen::SCREEN_PIXELS_WIDE && point.y >= 0 &&
                point.y < screen::SCREEN_PIXELS_HIGH;
    if (over == cursorShown_) {
        SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
        cursorShown_ = !over;
    }
    session_.moveMouse(point.x, point.y);
}

void Window::takeScreenshot() {
    const Options& options = session_.options();
    std::vector<std::string> inputs;
    if (options.script) {
        inputs.push_back(*options.script);
    }
    uint64_t ticks = session_.machine().mouseStatusAnswers();
    ScreenshotResult shot =
        saveScreenshot(session_.machine(), screenshotFolder(options.shots), inputs);
    // Said in the title too: a window opened from a menu has no terminal.
    std::string said;
    if (shot.error.empty()) {
        session_.noteScreenshot(ticks, shot.path);
        said = "screenshot " + shot.path;
    } else {
        said = "no screenshot: " + shot.error;
    }
    std::fprintf(stderr, "folio: %s\n", said.c_str());
    SDL_SetWindowTitle(window_.get(), (said + " - " + bookTitle(options.book)).c_str());
}

void Window::takeMotion() {
    if (motion_) {
        moveMouse(motion_->first, motion_->second);
        motion_.reset();
    }
}

void Window::wakeWindow(void*) {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

void Window::handle(const SDL_Event& event) {
    if (event.type != SDL_MOUSEMOTION) {
        takeMotion();
    }
    switch (event.type) {
        case SDL_QUIT:
            session_.requestEnd("the window's close");
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                session_.requestEnd("the window's close");
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                redraw_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE && !cursorShown_) {
                SDL_ShowCursor(SDL_ENABLE);
                cursorShown_ = true;
            }
            break;
        case SDL_MOUSEMOTION:
            motion_ = {event.motion.x, event.motion.y};
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint16_t bit = event.button.button == SDL_BUTTON_LEFT    ? LEFT_BUTTON
                           : event.button.button == SDL_BUTTON_RIGHT ? RIGHT_BUTTON
                                                                     : 0;
            if (bit == 0) {
                break;
            }
            moveMouse(event.button.x, event.button.y);
            buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
            session_.setMouseButtons(buttons_);
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_PRINTSCREEN) {
                // The PC's print-screen interrupt: nothing enters the buffer.
                if (event.key.repeat == 0) {
                    takeScreenshot();
                }
            } else if (isFullscreenToggle(event.key.keysym)) {
                if (event.key.repeat == 0) {
                    setFullscreen((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) == 0);
                }
            } else if (std::optional<uint16_t> word = keyWordForSdlKey(event.key.keysym)) {
                session_.enterKey(*word);
            }
            break;
        default:
            break;
    }
}

void Window::present(bool screenChanged, bool whole) {
    int first = 0, end = 0;
    if (screenChanged) {
        // Only the rows that changed: a moving pointer changes a few dozen.
        first = changes_.firstRow();
        end = changes_.endRow();
        screen::convertScreenToXrgb(changes_.mode(), changes_.displayMemory(), changes_.dac(),
                                    pixels_.data(), first, end);
    }
    if (picture_) {
        presentOnSurface(first, end, whole);
        log_.presented(pixels_);
        return;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    placement_ = placePicture(width, height);
    if (end > first) {
        SDL_Rect rows{0, first, screen::SCREEN_PIXELS_WIDE, end - first};
        SDL_UpdateTexture(texture_.get(), &rows,
                          pixels_.data() + first * screen::SCREEN_PIXELS_WIDE,
                          screen::SCREEN_PIXELS_WIDE * 4);
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_Rect target{placement_.x, placement_.y, placement_.width, placement_.height};
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    SDL_RenderPresent(renderer_.get());
    log_.presented(pixels_);
}

void Window::presentOnSurface(int first, int end, bool whole) {
    // Fetched each time: a resize replaces the window's surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) {
        return;
    }
    placement_ = placePicture(surface->w, surface->h);
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        first = 0;
        end = screen::SCREEN_PIXELS_HIGH;
    }
    if (end <= first) {
        return;
    }
    SDL_Rect from{0, first, screen::SCREEN_PIXELS_WIDE, end - first};
    SDL_Rect to{placement_.x, placement_.y + first * placement_.scale, placement_.width,
                (end - first) * placement_.scale};
    SDL_BlitScaled(picture_.get(), &from, surface, &to);
    SDL_Rect sent = whole ? SDL_Rect{0, 0, surface->w, surface->h}
                          : outputRows(placement_, first, end, surface->w, surface->h);
    if (sent.w > 0 && sent.h > 0) {
        SDL_UpdateWindowSurfaceRects(window_.get(), &sent, 1);
    }
}

void Window::startRun() {
    session_.startViewer();
    session_.machine().onTicksResumed(wakeWindow, nullptr);
    changes_.forget();
    resting_ = false;
    sawPicture_ = false;
    if (session_.script()) {
        scriptThread_ = startHostThread("script", [this] {
            platform::Machine& machine = session_.machine();
            machine.waitUntilIdle();
            runScript(*session_.script(), machine, session_.recorder());
            if (!machine.hasEnded()) {
                session_.requestEnd("the end of the script");
            }
        });
    }
}

void Window::takeEvents() {
    SDL_Event event;
    bool taken;
    if (resting_ && !redraw_) {
        taken = SDL_WaitEvent(&event) != 0;
    } else {
        // Rounded up: a wait of 0 would spin until the check is due.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextCheck_ - Clock::now());
        int waitMs = std::max(0, static_cast<int>(wait.count()));
        if (eventsTaken_ || eventsBefore_) {
            SDL_Delay(static_cast<uint32_t>(waitMs));
            taken = SDL_PollEvent(&event) != 0;
        } else {
            taken = SDL_WaitEventTimeout(&event, waitMs) != 0;
        }
    }
    if (!taken) {
        return;
    }
    do {
        handle(event);
    } while (SDL_PollEvent(&event));
    takeMotion();
    eventsTaken_ = true;
    resting_ = false;
}

std::optional<int> Window::followMachine() {
    platform::Machine& machine = session_.machine();
    // Deferred before the account is taken: whatever was drawn before the
    // rest is in it.
    const bool deferred = machine.ticksDeferred();
    uint16_t mode = machine.modeNumber();
    sawPicture_ = sawPicture_ || mode == screen::PICTURE_MODE;
    // The viewer's own end: text mode after its picture closes the window.
    if (sawPicture_ && mode == TEXT_MODE && !session_.options().watch) {
        SDL_HideWindow(window_.get());
    }
    bool changed = changes_.changed(machine);
    if (changed || redraw_) {
        present(changed, redraw_);
        redraw_ = false;
    }
    resting_ = deferred && !changed;
    if (!machine.hasEnded()) {
        return std::nullopt;
    }
    if (scriptThread_.joinable()) {
        scriptThread_.join();
    }
    status_ = session_.finishRun();
    Session::Next next = session_.afterRun(status_);
    if (next == Session::Next::quit) {
        return status_;
    }
    if (next == Session::Next::restart) {
        startRun();
    } else {
        running_ = false;
    }
    return std::nullopt;
}

int Window::run() {
    int width = 0, height = 0;
    if (picture_) {
        SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
    } else {
        SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    }
    placement_ = placePicture(width, height);

    startRun();
    nextCheck_ = Clock::now();
    while (true) {
        takeEvents();
        auto now = Clock::now();
        if (now < nextCheck_ && !resting_) {
            continue;
        }
        nextCheck_ = now + CHECK_INTERVAL;
        eventsBefore_ = eventsTaken_;
        eventsTaken_ = false;
        if (running_) {
            if (std::optional<int> end = followMachine()) {
                return *end;
            }
        } else if (std::optional<Session::Next> next = session_.pendingRequest()) {
            if (*next == Session::Next::quit) {
                return status_;
            }
            running_ = true;
            startRun();
        } else if (redraw_) {
            present(false, true);
            redraw_ = false;
        }
    }
}

}  // namespace

}  // namespace host

extern "C" int folioRunWindow(host::Session& session) {
    host::Window window(session);
    if (!window.open()) {
        return host::NO_WINDOW_STATUS;
    }
    return window.run();
}
