// folio-pack web DATA -o FILE.html [--title TITLE]: the book in one web page
// that runs the viewer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/command_line.h"
#include "tools/pack/web/page_builder.h"

namespace pack {
namespace {

constexpr const char USAGE[] = "web DATA -o FILE.html [--title TITLE]";

struct WebError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The built viewer and its page, found where the build put them.
struct ViewerFiles {
    std::string folder = FOLIO_WEB_VIEWER_DIR;
    std::string path(const char* name) const { return folder + "/" + name; }
};
constexpr const char* VIEWER_FILE_NAMES[] = {"page.html", "front_end.js", "folio-viewer.js",
                                             "folio-viewer.wasm"};

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

web::PageParts readViewer(const ViewerFiles& files) {
    try {
        web::PageParts parts;
        parts.pageTemplate = asText(inspect::readFileBytes(files.path("page.html")));
        parts.frontEnd = asText(inspect::readFileBytes(files.path("front_end.js")));
        parts.viewerLoader = inspect::readFileBytes(files.path("folio-viewer.js"));
        parts.viewerCode = inspect::readFileBytes(files.path("folio-viewer.wasm"));
        return parts;
    } catch (const std::runtime_error& error) {
        throw WebError(std::string(error.what()) + " (the web viewer is built with folio)");
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The output may replace only a regular file that is none of the inputs.
void checkOutput(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat existing {};
    if (stat(output.c_str(), &existing) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw WebError(systemError("cannot write", output));
    }
    if (!S_ISREG(existing.st_mode)) {
        throw WebError(output + " is not a regular file; nothing was written");
    }
    for (const std::string& input : inputs) {
        struct stat in {};
        if (stat(input.c_str(), &in) == 0 && sameFile(in, existing)) {
            throw WebError(output + " is " + input + ", an input; nothing was written");
        }
    }
}

// Through a temporary file beside it, renamed over it once complete.
void writeAtomically(const std::string& output, const std::string& text) {
    std::string temporary = output + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw WebError(systemError("cannot create a temporary file beside", output));
    }
    auto fail = [&](const std::string& what) {
        const std::string message = systemError(what, output);
        close(fd);
        unlink(temporary.c_str());
        throw WebError(message);
    };
    struct stat existing {};
    const mode_t mode = stat(output.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (fchmod(fd, mode) != 0) {
        fail("cannot set the permissions of");
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("cannot write");
        }
        written += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        fail("cannot write");
    }
    if (close(fd) != 0 || rename(temporary.c_str(), output.c_str()) != 0) {
        const std::string message = systemError("cannot write", output);
        unlink(temporary.c_str());
        throw WebError(message);
    }
}

// What the viewer in the page will refuse, as it refuses the file: nullopt
// when it opens the book.
std::optional<std::string> refusal(const inspect::BookFile& file, std::optional<int64_t> time) {
    if (!time || *time != expectedDataTime) {
        return "its last-write time is " + (time ? std::to_string(*time) : "unknown") + ", not " +
               std::to_string(expectedDataTime) + " (folio-pack stamp sets it)";
    }
    if (!file.opens) {
        return "it has no page";
    }
    return std::nullopt;
}

std::string defaultTitle(const std::string& data) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(data, error);
    const std::string folder = error ? "" : absolute.parent_path().filename().string();
    return folder.empty() ? "Folio" : folder;
}

}  // namespace

int webCommand(Arguments args) {
    auto line = inspect::parseCommandLine(args, USAGE, {"-o", "--title"}, {}, 1);
    if (!line) {
        return 2;
    }
    const std::optional<std::string> output = line->value("-o");
    if (!output) {
        std::fprintf(stderr, "folio-pack: -o FILE.html is required\nusage: folio-pack %s\n", USAGE);
        return 2;
    }
    const std::string& data = line->positional[0];
    try {
        const std::vector<uint8_t> book = inspect::readFileBytes(data);
        const std::optional<int64_t> time = inspect::fileTimeOf(data);
        const ViewerFiles files;
        std::vector<std::string> inputs{data};
        for (const char* name : VIEWER_FILE_NAMES) {
            inputs.push_back(files.path(name));
        }
        checkOutput(*output, inputs);
        const web::PageParts parts = readViewer(files);
        if (auto why = refusal(inspect::readBook(book), time)) {
            std::fprintf(stderr,
                         "folio-pack: warning: the viewer refuses %s: %s; the page will show "
                         "\"Program is corrupted.\"\n",
                         data.c_str(), why->c_str());
        }
        const std::string title = line->value("--title").value_or(defaultTitle(data));
        const std::string page = web::buildPage(parts, book, time.value_or(0), title);
        writeAtomically(*output, page);
        std::printf("folio-pack: wrote %s (%zu bytes: the viewer and \"%s\", %zu bytes of book)\n",
                    output->c_str(), page.size(), title.c_str(), book.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "folio-pack: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
