#include "host/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "tools/output/folder_probe.h"
#include "tools/screen/snapshot.h"

namespace host {

namespace {
// Past this many shots in one second something else is wrong.
constexpr int MAX_ATTEMPTS = 100;

// An absolute path from the environment, or none (a relative one is to be
// ignored, as the XDG rules say).
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

// The folder a user-dirs.dirs line names: XDG_PICTURES_DIR="$HOME/Pictures"
// or an absolute path in quotes; none for any other form.
std::optional<std::string> picturesLine(std::string_view line, const std::string& home) {
    constexpr std::string_view KEY = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(KEY) || line.size() < KEY.size() + 1 || line.back() != '"')
        return std::nullopt;
    std::string_view value = line.substr(KEY.size(), line.size() - KEY.size() - 1);
    if (value.starts_with("$HOME"))
        return home + std::string(value.substr(5));
    if (value.starts_with("/"))
        return std::string(value);
    return std::nullopt;
}

}  // namespace

std::string picturesFolder() {
    const std::optional<std::string> home = absoluteVariable("HOME");
    if (!home)
        return {};
    const std::string config = absoluteVariable("XDG_CONFIG_HOME").value_or(*home + "/.config");
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::optional<std::string> named;
    for (std::string line; std::getline(dirs, line);) {
        // The last line that sets it counts, as the shell that reads the file sees it.
        if (std::optional<std::string> folder = picturesLine(line, *home))
            named = folder;
    }
    return std::filesystem::path(named.value_or(*home + "/Pictures")).lexically_normal().string();
}

std::string screenshotFolder(const std::optional<std::string>& shots) {
    if (shots)
        return *shots;
    const std::string pictures = picturesFolder();
    if (output::newFileError(".") == 0 || pictures.empty())
        return ".";
    std::error_code error;
    std::filesystem::create_directories(pictures, error);
    return pictures;
}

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
