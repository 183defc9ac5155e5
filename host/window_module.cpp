/*
 * Finds the window module on disk, loads it and hands the session to its entry, whose status
 * becomes the result. Two folders are tried in order, the executable's own first. Any failure
 * before the entry is called ends in one message on standard error and status 2.
 */
#include "host/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace host {

namespace {

constexpr int NO_WINDOW_STATUS = 2;
constexpr const char* MODULE_FILE = "folio-window.so";
constexpr const char* ENTRY = "folioRunWindow";

using WindowEntry = int (*)(Session&);

// The folder of the running executable, through Linux's /proc link; empty when the link cannot be
// read.
std::filesystem::path executableFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

int runWindow(Session& session) {
    std::string problem;
    const std::filesystem::path beside = executableFolder();
    // An empty folder stays empty, so that the loop skips it instead of searching relative to the
    // working directory.
    const std::filesystem::path installed =
        beside.empty() ? beside : (beside / FOLIO_MODULE_FROM_BIN).lexically_normal();
    for (const std::filesystem::path& folder : {beside, installed}) {
        const std::filesystem::path module = folder / MODULE_FILE;
        std::error_code error;
        // With the error code given, exists does not throw; a failed look counts as no file.
        if (folder.empty() || !std::filesystem::exists(module, error)) {
            continue;
        }
        // Never closed: SDL keeps threads and the X connection until the end.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            problem = dlerror();
            // A module that is there but does not load ends the search, so its own error is the
            // one reported.
            break;
        }
        auto entry = reinterpret_cast<WindowEntry>(dlsym(handle, ENTRY));
        if (entry == nullptr) {
            problem = module.string() + " has no " + ENTRY;
            break;
        }
        return entry(session);
    }
    // Still empty only when neither folder held the file.
    if (problem.empty()) {
        problem = std::string("no ") + MODULE_FILE + " beside folio or in " + installed.string();
    }
    std::fprintf(stderr, "folio: no window can be opened (%s); try --headless\n", problem.c_str());
    return NO_WINDOW_STATUS;
}

}  // namespace host
