#include "host/startup_cause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "content/layout.h"

namespace host {

namespace {

std::string utcTime(time_t seconds) {
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

}  // namespace

std::optional<std::string> dataFileCause(const std::string& book) {
    std::string path = (std::filesystem::path(book) / DATA_FILE_NAME).string();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "no file \"" + std::string(DATA_FILE_NAME) + "\" in " + book;
    }
    if (!S_ISREG(status.st_mode)) {
        return path + " is not a file";
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return path + " cannot be read";
    }
    close(fd);
    if (status.st_mtim.tv_sec != expectedDataTime) {
        return "the time stamp of " + path + " is " + utcTime(status.st_mtim.tv_sec) +
               ", not the book's " + utcTime(expectedDataTime) + "; `folio-pack stamp " + path +
               "` sets it";
    }
    return std::nullopt;
}

}  // namespace host
