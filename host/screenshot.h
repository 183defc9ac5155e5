// PrintScreen in the window: the screen as shown, saved as a PNG named after
// the moment, like a snapshot of a script.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

// "folio-YYYYMMDD-HHMMSS.png" for the local time; a second shot within the
// same second (attempt 2, 3, ...) gets "-2", "-3" before ".png".
std::string screenshotName(const std::tm& localTime, int attempt = 1);

// The user's pictures folder as xdg-user-dir PICTURES finds it: the
// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (or
// ~/.config), else ~/Pictures; empty when there is no home to find it in.
std::string picturesFolder();

// Where PrintScreen saves: the folder --shots named; else the current
// folder when it takes new files, else the pictures folder (made when
// missing). A book opened from a folder the reader cannot write (the sample
// book, from the desktop entry) still gets its screenshots.
std::string screenshotFolder(const std::optional<std::string>& shots);

struct ScreenshotResult {
    std::string path;   // what was written, when error is empty
    std::string error;  // what went wrong
};

// Saves the machine's screen into folder under a name no file has yet, as an
// output that is none of inputs (the book's "data" is always one).
ScreenshotResult saveScreenshot(const platform::Machine& machine, const std::string& folder,
                                const std::vector<std::string>& inputs);

}  // namespace host
