// A private X server for the window tests: Xvfb on a display number it picks
// itself, xdotool to drive it, xwd to look at it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace x_session {

class Server {
  public:
    // Starts Xvfb with one screen of width x height and sets DISPLAY for this
    // process and the children it starts.
    Server(int width, int height);
    ~Server();
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a shell command; its standard output.
std::string run(const std::string& command);

// The id of the first visible window whose name contains name, once there is
// one (nullopt after timeoutSeconds).
std::optional<std::string> findWindow(const std::string& name, int timeoutSeconds = 20);

struct Capture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    std::array<uint8_t, 3> at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The window's content through xwd; nullopt when it cannot be captured.
std::optional<Capture> captureWindow(const std::string& windowId);

// What a window manager sends when the user closes the window.
void requestClose(const std::string& windowId);

}  // namespace x_session
