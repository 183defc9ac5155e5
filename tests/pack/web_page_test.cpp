// folio-pack web: the page's parts (base64, gzip, escaping, placeholders),
// what it tells readers of each page, and the command's refusals and output
// rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/web/page_builder.h"
#include "tools/pack/web/reader_pages.h"

namespace {

// Checks the web page at three levels: the functions that encode and assemble it, the reader text
// drawn from a book's pages, and the whole command. The first two work on small values in memory,
// with the book serialized and read back so that the text comes from real book bytes. The command
// runs inside the test process on a book that the fixture builds, with its output streams captured
// and the scratch folder's entries counted before and after. The last test makes compression fail
// through a hook, which it steers by three global variables.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> gunzip(const std::vector<uint8_t>& compressed) {
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header and trailer instead
    // of its own.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH reaches Z_STREAM_END only if all the output fits, so inputs in these
    // tests must stay within the 1 << 20 bytes of the buffer.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

TEST(WebPage, Base64OfEveryTailLength) {
    // Lengths 0 to 6 pass through each remainder of 3: one byte left over is padded with "==", two
    // with "=", none with nothing. The last case reaches "/", the alphabet's final character, and
    // carries a zero byte.
    const struct {
        std::string in;
        const char* out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& c : cases) {
        EXPECT_EQ(web::base64(bytesOf(c.in)), c.out) << c.in;
    }
}

TEST(WebPage, GzipInflatesToTheSameBytes) {
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The changing shift keeps the data from being one simple run: i = 6 gives 47514 >> 1 =
        // 23757, whose low byte is 205.
        bytes[i] = static_cast<uint8_t>((i * 7919) >> (i % 5));
    }
    const std::vector<uint8_t> compressed = web::gzip(bytes);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[0], 0x1F);  // the gzip magic DecompressionStream("gzip") wants
    EXPECT_EQ(compressed[1], 0x8B);
    EXPECT_EQ(gunzip(compressed), bytes);
    // Empty input must still make a complete gzip stream, or the inflate inside gunzip would not
    // reach its end.
    EXPECT_EQ(gunzip(web::gzip({})), std::vector<uint8_t>{});
}

web::PageParts smallParts() {
    web::PageParts parts;
    // The title stands in two places and both must be filled, while the "@" in "a@b" belongs to no
    // placeholder and must come through as it is.
    parts.pageTemplate =
        "<title>@TITLE@</title>@DESCRIPTION@|a@b|@ICON@|<h1>@TITLE@</h1>|@READER_PAGES@|"
        "@VIEWER_LOADER@|@VIEWER_CODE@|@BOOK_TIME@|@BOOK@|<script>@FRONT_END@</script>";
    // Holds the two things that could go wrong inside a script element: a closing tag that would
    // end it early, and the name of a placeholder that must not be filled a second time.
    parts.frontEnd = "if (a</script>b) { s = '@BOOK@'; }";
    parts.viewerLoader = bytesOf("loader");
    parts.viewerCode = bytesOf("code");
    parts.icon = bytesOf("<svg/>");
    return parts;
}

TEST(WebPage, PartsGoWhereTheTemplateSaysAndStayInert) {
    const std::vector<uint8_t> book = bytesOf("the book");
    // The description is itself a placeholder's name, and the JSON text holds script tags, so each
    // value tests that what is put in stays plain text.
    const web::PageText text{"Tom & Jerry's <b>\"tour\"</b>", "@TITLE@ <3",
                             "[\"</script><!--<script>\"]"};
    const std::string page = web::buildPage(smallParts(), book, 795175200, text);
    const std::string title = "Tom &amp; Jerry&#39;s &lt;b&gt;&quot;tour&quot;&lt;/b&gt;";
    const std::string expected =
        "<title>" + title + "</title>@TITLE@ &lt;3|a@b|data:image/svg+xml;base64," +
        web::base64(bytesOf("<svg/>")) + "|<h1>" + title +
        "</h1>|[\"\\u003c/script>\\u003c!--\\u003cscript>\"]|" +
        web::base64(web::gzip(bytesOf("loader"))) + "|" + web::base64(web::gzip(bytesOf("code"))) +
        "|795175200|" + web::base64(web::gzip(book)) +
        "|<script>if (a<\\/script>b) { s = '@BOOK@'; }</script>";
    EXPECT_EQ(page, expected);
}

TEST(WebPage, TemplateWithoutAPlaceholderIsRefused) {
    web::PageParts parts = smallParts();
    // Several placeholders that smallParts has are absent here, @FRONT_END@ and @BOOK_TIME@ among
    // them.
    parts.pageTemplate = "<title>@TITLE@</title>@VIEWER_LOADER@@VIEWER_CODE@@BOOK@";
    EXPECT_THROW(web::buildPage(parts, bytesOf("b"), 0, {"t", "d", "[]"}), std::invalid_argument);
}

// Glyph g stands for character g, and 0x82 for an e with an acute accent.
web::GlyphCharacters testCharacters() {
    web::GlyphCharacters characters{};
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        characters[static_cast<size_t>(g)] = static_cast<char32_t>(g);
    }
    // Must follow the loop, which has just given this glyph the character U+0082.
    characters[0x82] = U'\u00E9';
    return characters;
}

std::vector<uint8_t> glyphs(const std::string& text) {
    // A char such as \x82 may be negative, but its conversion to uint8_t wraps it back to 0x82.
    return {text.begin(), text.end()};
}

TEST(ReaderPages, TextAsTheViewerDrawsItAndHotspotsAsTheyLead) {
    book::Book b;
    b.pages.resize(3);
    // Rows broken at 13, 10 skipped, "@" marking a word until a space, a
    // marked word going on over a row break, END_OF_TEXT ending it all.
    b.pages[0].text = glyphs("Caf\x82 @open now\r\nand @lo\rng days\xF9 unseen");
    // The second hotspot leads to page 7 of a book with three pages and has an empty label, so it
    // is expected to show page 2 with a null label.
    b.pages[0].hotspots = {{BUTTON_KIND, 1, 10, 20, 110, 40, glyphs("Next")},
                           {1, 7, 0, 0, 640, 480, {}}};
    b.pages[1].text = std::nullopt;
    const std::vector<uint8_t> bytes = book::serialize(b);
    const inspect::BookFile file = inspect::readBook(bytes);
    const nlohmann::json pages =
        nlohmann::json::parse(web::readerPagesJson(file, testCharacters()));
    ASSERT_EQ(pages.size(), 3u);
    // Each pair is a run of text and whether it is marked. The "@" itself leaves a blank, so
    // "Café" is followed by two spaces, one typed and one from the mark. "lo" and "ng" are both
    // marked, because a row break does not end a marked word.
    const nlohmann::json rows = nlohmann::json::parse(R"([
        [["Café  ", false], ["open", true], [" now", false]],
        [["and  ", false], ["lo", true]],
        [["ng", true], [" days", false]]
    ])");
    EXPECT_EQ(pages[0]["rows"], rows);
    const nlohmann::json hotspots = nlohmann::json::parse(R"([
        {"rect": [10, 20, 110, 40], "label": "Next", "shows": 1},
        {"rect": [0, 0, 640, 480], "label": null, "shows": 2}
    ])");
    EXPECT_EQ(pages[0]["hotspots"], hotspots) << "a target past the last page shows the last";
    EXPECT_EQ(pages[1]["rows"], nlohmann::json::array()) << "a page without text";
    // As plain text the rows are joined by a space and the double spaces shrink to one.
    EXPECT_EQ(web::plainPageText(file, 0, testCharacters()), "Café open now and lo ng days");
    EXPECT_EQ(web::plainPageText(file, 1, testCharacters()), "");
}

// The command, on a small book in a folder named after it.
int run(std::vector<std::string> words) {
    // The command wants writable char pointers, so they point into words, this function's own
    // copy, which lives until the command returns.
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    return pack::webCommand(pack::Arguments(argv.data(), argv.size()));
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a folder of its own with a font, a picture, a manifest and a finished book in
// garden/data. The book is built by the real build command, so it carries the date that the viewer
// asks for. A failed build is fatal in SetUp, and the test body is then not run.
class WebCommand : public testing::Test {
  protected:
    void SetUp() override {
        pack::test::writeAsciiFont(dir_.path());
        png::writeRgb(dir_.file("p.png"), SCREEN_WIDTH, SCREEN_HEIGHT, pack::test::busyRgb(1));
        dir_.write("book.toml",
                   "[book]\nfont = \"test.psfu\"\n[[page]]\nid = \"a\"\npicture = "
                   "\"p.png\"\ntext = \"Hello\"\n");
        // The folder's name matters: without --title, the page is titled "garden" after it.
        std::filesystem::create_directory(dir_.path() / "garden");
        data_ = (dir_.path() / "garden" / "data").string();
        std::string manifest = dir_.file("book.toml");
        std::string dash = "-o";
        std::vector<char*> argv{manifest.data(), dash.data(), data_.data()};
        ASSERT_EQ(pack::buildCommand(pack::Arguments(argv.data(), argv.size())), 0);
    }
    // Counts direct entries only, folders included. A file added inside garden would not change
    // the count for the scratch folder.
    size_t filesIn(const std::filesystem::path& folder) const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                 std::filesystem::directory_iterator()));
    }
    pack::test::ScratchFolder dir_;
    std::string data_;
};

TEST_F(WebCommand, WritesOnePageTitledAfterTheFolderAndSaysSo) {
    const std::string html = dir_.file("garden.html");
    // Taken before the run, so that the page itself is the one entry that may be added.
    const size_t before = filesIn(dir_.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(run({data_, "-o", html}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a stamped book: no warning";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("wrote " + html), std::string::npos);
    EXPECT_EQ(filesIn(dir_.path()), before + 1) << "no temporary file left behind";
    const std::string page = contents(html);
    EXPECT_NE(page.find("<title>garden</title>"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"description\" content=\"Hello\">"), std::string::npos)
        << "the cover's text describes the book";
    // 795175200 is 1995-03-14 10:00:00 UTC, the modification time of a stamped book.
    EXPECT_NE(page.find("bookTime: 795175200,"), std::string::npos);
    EXPECT_EQ(page.find('@' + std::string("BOOK@")), std::string::npos);

    // The same output path as before: an earlier page may be replaced, unlike the outputs refused
    // in a later test.
    ASSERT_EQ(run({data_, "-o", html, "--title", "A <walk>", "--description", "Trees & paths"}), 0)
        << "replaces its own page";
    const std::string titled = contents(html);
    EXPECT_NE(titled.find("<title>A &lt;walk&gt;</title>"), std::string::npos);
    EXPECT_NE(titled.find("<meta property=\"og:title\" content=\"A &lt;walk&gt;\">"),
              std::string::npos);
    EXPECT_NE(titled.find("<meta name=\"description\" content=\"Trees &amp; paths\">"),
              std::string::npos);
    EXPECT_NE(titled.find("<meta property=\"og:description\" content=\"Trees &amp; paths\">"),
              std::string::npos);
}

TEST_F(WebCommand, RefusesABookTheViewerRefusesUnlessAskedAsIs) {
    struct utimbuf today {
        1700000000, 1700000000
    };
    // Only the file's times change and its bytes stay the same, so the date alone causes the
    // refusal.
    ASSERT_EQ(utime(data_.c_str(), &today), 0);
    const std::string html = dir_.file("copy.html");
    const size_t before = filesIn(dir_.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({data_, "-o", html}), 1);
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("the viewer refuses " + data_), std::string::npos) << refused;
    EXPECT_NE(refused.find("2023-11-14 22:13:20 UTC, not 1995-03-14 10:00:00 UTC"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("folio-pack stamp " + data_), std::string::npos) << refused;
    EXPECT_NE(refused.find("--as-is"), std::string::npos) << refused;
    EXPECT_EQ(filesIn(dir_.path()), before) << "no page written";

    testing::internal::CaptureStderr();
    // With --as-is the same complaint becomes a warning, and the page carries the book's actual
    // time instead of the expected one.
    ASSERT_EQ(run({data_, "-o", html, "--as-is"}), 0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("warning: the viewer refuses"), std::string::npos) << warning;
    EXPECT_NE(warning.find("\"Program is corrupted.\""), std::string::npos) << warning;
    EXPECT_NE(contents(html).find("bookTime: 1700000000,"), std::string::npos);
}

TEST_F(WebCommand, RefusesOutputsItMustNotReplace) {
    const std::string bookBefore = contents(data_);
    const std::string link = dir_.file("link-to-data");
    std::filesystem::create_symlink(data_, link);
    // Counted after the link is made, so the link is part of the number.
    const size_t before = filesIn(dir_.path());
    // Status 2 stands for a command line that is incomplete, 1 for a well-formed one that cannot
    // be carried out.
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{data_, "-o", data_}, 1},                        // the book itself
        {{data_, "-o", link}, 1},                         // the book by another name
        {{data_, "-o", dir_.path().string()}, 1},         // a folder
        {{data_, "-o", dir_.file("none/page.html")}, 1},  // a folder that is not there
        {{data_}, 2},                                     // no output named
        {{dir_.file("missing"), "-o", dir_.file("x.html")}, 1},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.words), c.status) << c.words.back();
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.words.back();
    }
    // The book lies in garden, which the count below does not look into, so its bytes are compared
    // directly. Writing through the link would show here too.
    EXPECT_EQ(contents(data_), bookBefore);
    EXPECT_EQ(filesIn(dir_.path()), before) << "nothing written anywhere";
}

// A compression that fails as zlib fails it, out of memory as it starts or
// stopping short, for the viewer's parts and for the book alike: no page, and
// an earlier one keeps its bytes.
web::CompressionCall failingCompression;
// What the hook returns in place of Z_OK when the chosen call comes; the hook's lambda captures
// nothing and reads its orders from these globals.
int failingStatus;
// Calls of the chosen kind still to let through. It stands at -1 once the failure has been given.
int compressionsLeft;

TEST_F(WebCommand, AFailedCompressionIsAnErrorThatWritesNothing) {
    const std::string html = dir_.file("garden.html");
    // Makes the earlier page, before the hook is set, so that each failing run has something it
    // could damage.
    ASSERT_EQ(run({data_, "-o", html}), 0);
    const std::string earlier = contents(html);
    const size_t before = filesIn(dir_.path());
    const struct {
        web::CompressionCall call;
        int status;
        int times;  // the compressions that run first: the viewer's loader, its code, the book
        const char* said;
    } cases[] = {
        {web::CompressionCall::start, Z_MEM_ERROR, 0, "cannot start compressing: out of memory"},
        {web::CompressionCall::start, Z_MEM_ERROR, 2, "cannot start compressing: out of memory"},
        {web::CompressionCall::compress, Z_BUF_ERROR, 0, "cannot compress: zlib's status -5"},
        {web::CompressionCall::compress, Z_STREAM_ERROR, 2, "cannot compress: zlib's status -2"},
    };
    web::setCompressionFaultHook([](web::CompressionCall call) {
        // The kind is compared first, so calls of the other kind do not use up the count. With 2
        // to let through, the matching calls see 2, 1 and 0, and the third one, for the book,
        // fails.
        return call == failingCompression && compressionsLeft-- == 0 ? failingStatus : Z_OK;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        failingCompression = c.call;
        failingStatus = c.status;
        compressionsLeft = c.times;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The different title would change the page's bytes, so a page that was replaced after all
        // could not pass for the earlier one.
        EXPECT_EQ(run({data_, "-o", html, "--title", "another"}), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "folio-pack: " + std::string(c.said) + "\n");
        // A further call of the same kind would have taken the count to -2, so this also shows
        // that compressing stopped at the failure.
        EXPECT_EQ(compressionsLeft, -1) << "the named compression failed";
        EXPECT_EQ(contents(html), earlier);
        EXPECT_EQ(filesIn(dir_.path()), before) << "no temporary left";
    }
    // The hook is set for the whole process and would otherwise still be called in tests that run
    // later.
    web::setCompressionFaultHook(nullptr);
}

}  // namespace
