// folio-pack web DATA -o FILE.html [--title TITLE]: the book in one web page
// that runs the viewer.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/output/output_file.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/web/page_builder.h"

namespace pack {
namespace {

struct WebError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the viewer's files are: installed beside folio-pack's bin folder when
// this folio-pack is an installed one, else where the web build made them.
std::string viewerFolder() {
    const std::string built = FOLIO_WEB_VIEWER_DIR;
    if (built.empty()) {
        return built;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            (self.parent_path() / FOLIO_WEB_VIEWER_FROM_BIN).lexically_normal();
        if (std::filesystem::is_directory(installed, error)) {
            return installed.string();
        }
    }
    return built;
}

// The built viewer and its page.
struct ViewerFiles {
    std::string folder = viewerFolder();
    std::string path(const char* name) const { return folder + "/" + name; }
};
constexpr const char* VIEWER_FILE_NAMES[] = {"page.html", "front_end.js", "folio-viewer.js",
                                             "folio-viewer.wasm"};

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

web::PageParts readViewer(const ViewerFiles& files) {
    if (files.folder.empty()) {
        throw WebError("this folio-pack was built without the web viewer (FOLIO_BUILD_WEB=OFF)");
    }
    try {
        web::PageParts parts;
        parts.pageTemplate = asText(inspect::readFileBytes(files.path("page.html")));
        parts.frontEnd = asText(inspect::readFileBytes(files.path("front_end.js")));
        parts.viewerLoader = inspect::readFileBytes(files.path("folio-viewer.js"));
        parts.viewerCode = inspect::readFileBytes(files.path("folio-viewer.wasm"));
        return parts;
    } catch (const std::runtime_error& error) {
        throw WebError(std::string(error.what()) + " (the build makes the web viewer there)");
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

const cli::CommandLine& webLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "web",
        "  makes one web page that holds the viewer, its front end and the book;\n"
        "  it opens from disk or from any web server and fetches nothing\n",
        {{'o', "output", "FILE.html", "the page to write", "a file", true},
         {0, "title", "TITLE", "the page's title (default: the name of the book's folder)",
          "a title"}});
    return line;
}

int webCommand(Arguments args) {
    auto read = readArguments(webLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    const std::optional<std::string> output = words.value("output");
    const std::string& data = words.operands[0];
    try {
        const std::vector<uint8_t> book = inspect::readFileBytes(data);
        const std::optional<int64_t> time = inspect::fileTimeOf(data);
        const ViewerFiles files;
        std::vector<std::string> inputs{data};
        for (const char* name : VIEWER_FILE_NAMES) {
            inputs.push_back(files.path(name));
        }
        output::checkTarget(*output, inputs);
        const web::PageParts parts = readViewer(files);
        if (auto why = refusal(inspect::readBook(book), time)) {
            std::fprintf(stderr,
                         "folio-pack web: warning: the viewer refuses %s: %s; the page will show "
                         "\"Program is corrupted.\"\n",
                         data.c_str(), why->c_str());
        }
        const std::string title = words.value("title").value_or(defaultTitle(data));
        const std::string page = web::buildPage(parts, book, time.value_or(0), title);
        output::writeFile(*output,
                          std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()),
                          output::Options{inputs});
        std::printf("wrote %s: \"%s\", %zu bytes with the viewer (the book: %zu bytes)\n",
                    output->c_str(), title.c_str(), page.size(), book.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "folio-pack: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace pack
