// folio-pack web DATA -o FILE.html [--title TITLE] [--description TEXT]
// [--as-is]: the book in one web page that runs the viewer.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/input/quoted.h"
#include "tools/output/output_file.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/glyph_characters.h"
#include "tools/pack/messages.h"
#include "tools/pack/web/page_builder.h"
#include "tools/pack/web/reader_pages.h"

namespace pack {
namespace {

// Search engines show about this much of a description.
constexpr size_t DESCRIPTION_LENGTH = 155;

// A failure already put in this command's words; describe passes its text on unchanged.
struct WebError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the viewer's files are: installed beside folio-pack's bin folder when
// this folio-pack is an installed one, else where the web build made them.
std::string viewerFolder() {
    // Empty means a build without the viewer: no installed copy is looked for then, and readViewer
    // turns the empty folder into an error.
    const std::string built = FOLIO_WEB_VIEWER_DIR;
    if (built.empty()) {
        return built;
    }
    std::error_code error;
    // The link names the running program itself, whatever the working directory or PATH. If it
    // cannot be read, the built folder serves.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            (self.parent_path() / FOLIO_WEB_VIEWER_FROM_BIN).lexically_normal();
        // With an error argument this gives false instead of throwing, so a missing installed
        // folder also falls through to the built one.
        if (std::filesystem::is_directory(installed, error)) {
            return installed.string();
        }
    }
    return built;
}

// The built viewer and its page.
struct ViewerFiles {
    // Looked up once for each object, so that all paths of one run lead to the same folder. An
    // empty folder still yields paths such as "/page.html", which is why readViewer tests the
    // folder before it reads anything.
    std::string folder = viewerFolder();
    std::string path(const char* name) const { return folder + "/" + name; }
};
// The front end's scripts, in the order the page runs them.
constexpr const char* FRONT_END_FILE_NAMES[] = {"page_layout.js", "reader_aids.js", "front_end.js"};
// Every file readViewer reads, the front end's scripts included. webCommand lists them as inputs
// when it checks and writes the output, so a file added to readViewer belongs here too.
constexpr const char* VIEWER_FILE_NAMES[] = {"page.html",    "page_layout.js",  "reader_aids.js",
                                             "front_end.js", "folio-viewer.js", "folio-viewer.wasm",
                                             "icon.svg"};

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Joins the scripts with nothing between them, in the order of FRONT_END_FILE_NAMES.
web::PageParts readViewer(const ViewerFiles& files) {
    if (files.folder.empty()) {
        throw WebError("this folio-pack was built without the web viewer (FOLIO_BUILD_WEB=OFF)");
    }
    try {
        web::PageParts parts;
        parts.pageTemplate = asText(inspect::readFileBytes(files.path("page.html")));
        for (const char* name : FRONT_END_FILE_NAMES) {
            parts.frontEnd += asText(inspect::readFileBytes(files.path(name)));
        }
        parts.viewerLoader = inspect::readFileBytes(files.path("folio-viewer.js"));
        parts.viewerCode = inspect::readFileBytes(files.path("folio-viewer.wasm"));
        parts.icon = inspect::readFileBytes(files.path("icon.svg"));
        return parts;
    } catch (const std::runtime_error& error) {
        // Keeps what the failed read said and adds where the files come from. Running out of
        // memory is no runtime_error, so it passes by here and reaches webCommand's own catch.
        throw WebError(std::string(error.what()) + " (the build makes the web viewer there)");
    }
}

// A time in seconds since 1970 as a date and time of day in UTC.
std::string dateOf(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    // gmtime_r fails on a year too large for tm, and strftime returns 0 when the text does not
    // fit; either way the bare number is shown. For 86400 the text is "1970-01-02 00:00:00 UTC".
    if (gmtime_r(&time, &parts) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
        return std::to_string(seconds) + " seconds since 1970";
    }
    return text;
}

// Why the viewer in the page will refuse the book, as it refuses the file,
// and what would mend it: nullopt when it opens the book.
struct Refusal {
    std::string why;
    std::string mend;
};
// The time is tested first, so a book with a wrong time and no page is told of its time alone. A
// time that could not be had counts as wrong and is worded "unknown".
std::optional<Refusal> refusal(const std::string& data, const inspect::BookFile& file,
                               std::optional<int64_t> time) {
    if (!time || *time != expectedDataTime) {
        return Refusal{"its last-write time is " + (time ? dateOf(*time) : "unknown") + ", not " +
                           dateOf(expectedDataTime),
                       "folio-pack stamp " + input::escaped(data) + " sets the viewer's"};
    }
    if (!file.opens) {
        return Refusal{"it has no page", "folio-pack build makes a book"};
    }
    return std::nullopt;
}

// The cover's text, cut at a word near the length search engines show; a
// line naming the book when the cover has none.
std::string defaultDescription(const inspect::BookFile& file,
                               const web::GlyphCharacters& characters, const std::string& title) {
    std::string text = web::plainPageText(file, 0, characters);
    if (text.empty()) {
        return title + ": an illustrated book of " + std::to_string(file.book.pages.size()) +
               (file.book.pages.size() == 1 ? " page" : " pages");
    }
    if (text.size() > DESCRIPTION_LENGTH) {
        // The search takes in position 155 itself, so a word that ends right before it stays
        // whole. With spaces at 150 and 158 the first 150 bytes are kept; with no space that
        // early, the first 155. The ellipsis comes on top of that length.
        const size_t space = text.rfind(' ', DESCRIPTION_LENGTH);
        text =
            text.substr(0, space == std::string::npos || space == 0 ? DESCRIPTION_LENGTH : space) +
            "…";
    }
    return text;
}

// The path is made absolute first, because a bare "data" has no parent folder to name: in
// /books/atlas it gives "atlas". A file in the root folder, or a path that cannot be made
// absolute, gives "Folio".
std::string defaultTitle(const std::string& data) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(data, error);
    const std::string folder = error ? "" : absolute.parent_path().filename().string();
    return folder.empty() ? "Folio" : folder;
}

}  // namespace

// Built at the first call and kept for the program's life, so the reference stays good. webCommand
// uses the value of "output" without a test and so relies on readArguments to refuse a command
// line that lacks it.
const cli::CommandLine& webLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "web",
        "  makes one web page that holds the viewer, its front end and the book;\n"
        "  it opens from disk or from any web server and fetches nothing\n",
        {{'o', "output", "FILE.html", "the page to write", "a file", true},
         {0, "title", "TITLE", "the page's title (default: the name of the book's folder)",
          "a title"},
         {0, "description", "TEXT",
          "what search engines and link previews show (default: the\n"
          "start of the first page's text)",
          "a text"},
         {0, "as-is", "",
          "make the page of a book the viewer refuses: it shows\n"
          "\"Program is corrupted.\"",
          ""}});
    return line;
}

int webCommand(Arguments args) {
    auto read = readArguments(webLine(), args);
    // An int means that reading the arguments has settled the run, and it is the exit status;
    // otherwise the variant holds the words.
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    const std::optional<std::string> output = words.value("output");
    const std::string data = bookFileIn(words.operands[0]);
    try {
        // Read once: the same bytes are parsed for the checks and put into the page, so what was
        // checked is what the page holds.
        const std::vector<uint8_t> book = inspect::readFileBytes(data);
        const std::optional<int64_t> time = inspect::fileTimeOf(data);
        const ViewerFiles files;
        std::vector<std::string> inputs{data};
        for (const char* name : VIEWER_FILE_NAMES) {
            inputs.push_back(files.path(name));
        }
        // Comes before the book is parsed and the viewer is read, so if it throws, that work is
        // spared.
        checkOutputPlace(*output, inputs, "HTML");
        const inspect::BookFile file = inspect::readBook(book);
        // Without --as-is a refused book ends the command here, before anything is written; with
        // it the refusal becomes a warning and the page is made all the same.
        if (auto refused = refusal(data, file, time)) {
            if (!words.has("as-is")) {
                sayError("the viewer refuses " + input::escaped(data) + ": " + refused->why + "; " +
                         refused->mend +
                         " (or --as-is makes the page anyway, which shows \"Program is "
                         "corrupted.\")");
                return 1;
            }
            sayWarning("the viewer refuses " + input::escaped(data) + ": " + refused->why +
                       "; as asked, the page shows \"Program is corrupted.\"");
        }
        const web::PageParts parts = readViewer(files);
        const web::GlyphCharacters characters =
            inspect::glyphCharacters(file.book.font, DEFAULT_FONT);
        web::PageText text;
        // The title must be settled first, since the default description may name it. Both
        // defaults are worked out even when the options are given, because value_or's argument is
        // evaluated before the call.
        text.title = words.value("title").value_or(defaultTitle(data));
        text.description =
            words.value("description").value_or(defaultDescription(file, characters, text.title));
        text.readerPages = web::readerPagesJson(file, characters);
        // A missing time gets this far only with --as-is, as refusal counts it as wrong; the page
        // then carries 0.
        const std::string page = web::buildPage(parts, book, time.value_or(0), text);
        // The page is complete in memory by now, so a failure in an earlier step leaves the output
        // file untouched.
        output::writeFile(*output,
                          std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()),
                          output::Options{inputs});
        std::printf("wrote %s: \"%s\", %zu bytes with the viewer (the book: %zu bytes)\n",
                    output->c_str(), text.title.c_str(), page.size(), book.size());
    } catch (const std::exception& error) {
        sayError(describe(error));
        return 1;
    }
    return 0;
}

}  // namespace pack
