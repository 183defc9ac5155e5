// PrintScreen in the window: the screen as shown, saved as a PNG named after
// the moment, like a snapshot of a script.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

// "folio-YYYYMMDD-HHMMSS.png" for the local time; a second shot within the
// same second (attempt 2, 3, ...) gets "-2", "-3" before ".png".
std::string screenshotName(const std::tm& localTime, int attempt = 1);

struct ScreenshotResult {
    std::string path;   // what was written, when error is empty
    std::string error;  // what went wrong
};

// Saves the machine's screen into folder under a name no file has yet, as an
// output that is none of inputs (the book's "data" is always one).
ScreenshotResult saveScreenshot(const platform::Machine& machine, const std::string& folder,
                                const std::vector<std::string>& inputs);

}  // namespace host
