#include "host/screenshot.h"

#include <cstdio>
#include <filesystem>

#include "tools/screen/snapshot.h"

namespace host {

namespace {
// Past this many shots in one second something else is wrong.
constexpr int MAX_ATTEMPTS = 100;
}  // namespace

std::string screenshotName(const std::tm& localTime, int attempt) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    char name[64];
    if (attempt > 1) {
        std::snprintf(name, sizeof name, "folio-%s-%d.png", stamp, attempt);
    } else {
        std::snprintf(name, sizeof name, "folio-%s.png", stamp);
    }
    return name;
}

ScreenshotResult saveScreenshot(const platform::Machine& machine, const std::string& folder,
                                const std::vector<std::string>& inputs) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        std::filesystem::path path = std::filesystem::path(folder) / screenshotName(local, attempt);
        std::error_code error;
        // An earlier shot is never replaced.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            continue;
        }
        std::string written = path.lexically_normal().string();
        if (std::string failure = screen::writeSnapshot(machine, written, inputs);
            !failure.empty()) {
            return {"", failure};
        }
        return {written, ""};
    }
    return {"", "every name for this second is taken in " + folder};
}

}  // namespace host
