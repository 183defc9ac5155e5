/*
 * Looks for the reason of a start-up failure from outside the viewer. dataFileCause tests the
 * book's file step by step, and machineCause reads what the machine noted and how it was set up.
 * Both return the first cause that applies, so the order of the tests decides which one the user
 * sees.
 */
#include "host/startup_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "content/layout.h"
#include "platform/machine.h"

namespace host {

namespace {

std::string utcTime(time_t seconds) {
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // The text takes 23 characters and the closing zero, as in "1970-01-01 00:00:00 UTC".
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// Bytes as the --memory option writes them, where they divide evenly.
std::string memorySize(uint32_t bytes) {
    // 67108864 gives "64M" and 65536 gives "64K", but 1536 stays "1536". Zero divides evenly too,
    // so it is kept out to print as "0".
    if (bytes != 0 && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + "M";
    }
    if (bytes != 0 && bytes % 1024 == 0) {
        return std::to_string(bytes / 1024) + "K";
    }
    return std::to_string(bytes);
}

}  // namespace

std::optional<std::string> machineCause(const platform::Machine& machine) {
    const platform::Settings& settings = machine.settings();
    if (int error = machine.tickTimerError()) {
        return std::string("the system gives no timer for the clock's tick: ") +
               std::strerror(error);
    }
    std::optional<platform::Machine::HeapRefusal> refusal = machine.heapRefusal();
    // Here the request fitted the limit and the system refused it; below, the --memory limit
    // itself was too small.
    if (refusal && refusal->byHost) {
        return "out of memory: the viewer asked for " + std::to_string(refusal->requestedBytes) +
               " bytes, within --memory, but the system had none to give";
    }
    if (refusal) {
        return "out of memory: the viewer asked for " + std::to_string(refusal->requestedBytes) +
               " bytes with " + std::to_string(refusal->inUseBytes) + " of the " +
               std::to_string(settings.heapBytes) + " of --memory " +
               memorySize(settings.heapBytes) + " in use; the default, 64M, is plenty";
    }
    // These two come last: they are read from the settings, while the causes above were met by the
    // machine as it ran.
    if (!settings.vesaPresent) {
        return "the adapter has no VESA extension (--no-vesa)";
    }
    if (!settings.mousePresent) {
        return "no mouse driver answers (--no-mouse)";
    }
    return std::nullopt;
}

std::optional<std::string> dataFileCause(const std::string& book) {
    std::string path = (std::filesystem::path(book) / DATA_FILE_NAME).string();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "no file \"" + std::string(DATA_FILE_NAME) + "\" in " + book;
    }
    if (!S_ISREG(status.st_mode)) {
        return path + " is not a file";
    }
    // Opened just to learn whether reading is allowed; nothing is read. O_NONBLOCK keeps the open
    // from hanging if a FIFO has taken the file's place since the stat.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return path + " cannot be read";
    }
    close(fd);
    // Whole seconds are compared; a fraction in the file's time does not matter.
    if (status.st_mtim.tv_sec != expectedDataTime) {
        return "the time stamp of " + path + " is " + utcTime(status.st_mtim.tv_sec) +
               ", not the book's " + utcTime(expectedDataTime) + "; `folio-pack stamp " + path +
               "` sets it";
    }
    return std::nullopt;
}

}  // namespace host
