// folio-pack web: the page's parts (base64, gzip, escaping, placeholders) and
// the command's output rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/commands.h"
#include "tools/pack/web/page_builder.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> gunzip(const std::vector<uint8_t>& compressed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

TEST(WebPage, Base64OfEveryTailLength) {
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
        bytes[i] = static_cast<uint8_t>((i * 7919) >> (i % 5));
    }
    const std::vector<uint8_t> compressed = web::gzip(bytes);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[0], 0x1F);  // the gzip magic DecompressionStream("gzip") wants
    EXPECT_EQ(compressed[1], 0x8B);
    EXPECT_EQ(gunzip(compressed), bytes);
    EXPECT_EQ(gunzip(web::gzip({})), std::vector<uint8_t>{});
}

web::PageParts smallParts() {
    web::PageParts parts;
    parts.pageTemplate =
        "<title>@TITLE@</title>|@VIEWER_LOADER@|@VIEWER_CODE@|@BOOK_TIME@|@BOOK@|"
        "<script>@FRONT_END@</script>";
    parts.frontEnd = "if (a</script>b) { s = '@BOOK@'; }";
    parts.viewerLoader = bytesOf("loader");
    parts.viewerCode = bytesOf("code");
    return parts;
}

TEST(WebPage, PartsGoWhereTheTemplateSaysAndStayInert) {
    const std::vector<uint8_t> book = bytesOf("the book");
    const std::string page =
        web::buildPage(smallParts(), book, 795175200, "Tom & Jerry's <b>\"tour\"</b>");
    const std::string expected =
        "<title>Tom &amp; Jerry&#39;s &lt;b&gt;&quot;tour&quot;&lt;/b&gt;</title>|" +
        web::base64(web::gzip(bytesOf("loader"))) + "|" + web::base64(web::gzip(bytesOf("code"))) +
        "|795175200|" + web::base64(web::gzip(book)) +
        "|<script>if (a<\\/script>b) { s = '@BOOK@'; }</script>";
    EXPECT_EQ(page, expected);
}

TEST(WebPage, TemplateWithoutAPlaceholderIsRefused) {
    web::PageParts parts = smallParts();
    parts.pageTemplate = "<title>@TITLE@</title>@VIEWER_LOADER@@VIEWER_CODE@@BOOK@";
    EXPECT_THROW(web::buildPage(parts, bytesOf("b"), 0, "t"), std::invalid_argument);
}

// The command, on a small book in a folder named after it.
int run(std::vector<std::string> words) {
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

class WebCommand : public testing::Test {
  protected:
    void SetUp() override {
        pack::test::writeAsciiFont(dir_.path());
        png::writeRgb(dir_.file("p.png"), SCREEN_WIDTH, SCREEN_HEIGHT, pack::test::busyRgb(1));
        dir_.write("book.toml",
                   "[book]\nfont = \"test.psfu\"\n[[page]]\nid = \"a\"\npicture = "
                   "\"p.png\"\ntext = \"Hello\"\n");
        std::filesystem::create_directory(dir_.path() / "garden");
        data_ = (dir_.path() / "garden" / "data").string();
        std::string manifest = dir_.file("book.toml");
        std::string dash = "-o";
        std::vector<char*> argv{manifest.data(), dash.data(), data_.data()};
        ASSERT_EQ(pack::buildCommand(pack::Arguments(argv.data(), argv.size())), 0);
    }
    size_t filesIn(const std::filesystem::path& folder) const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                 std::filesystem::directory_iterator()));
    }
    pack::test::ScratchFolder dir_;
    std::string data_;
};

TEST_F(WebCommand, WritesOnePageTitledAfterTheFolderAndSaysSo) {
    const std::string html = dir_.file("garden.html");
    const size_t before = filesIn(dir_.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(run({data_, "-o", html}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a stamped book: no warning";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("wrote " + html), std::string::npos);
    EXPECT_EQ(filesIn(dir_.path()), before + 1) << "no temporary file left behind";
    const std::string page = contents(html);
    EXPECT_NE(page.find("<title>garden</title>"), std::string::npos);
    EXPECT_NE(page.find("bookTime: 795175200,"), std::string::npos);
    EXPECT_EQ(page.find('@' + std::string("BOOK@")), std::string::npos);

    ASSERT_EQ(run({data_, "-o", html, "--title", "A <walk>"}), 0) << "replaces its own page";
    EXPECT_NE(contents(html).find("<title>A &lt;walk&gt;</title>"), std::string::npos);
}

TEST_F(WebCommand, WarnsOfABookTheViewerRefusesAndStillMakesItsPage) {
    struct utimbuf today {
        1700000000, 1700000000
    };
    ASSERT_EQ(utime(data_.c_str(), &today), 0);
    const std::string html = dir_.file("copy.html");
    testing::internal::CaptureStderr();
    ASSERT_EQ(run({data_, "-o", html}), 0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("warning: the viewer refuses"), std::string::npos) << warning;
    EXPECT_NE(warning.find("1700000000"), std::string::npos) << warning;
    EXPECT_NE(warning.find("\"Program is corrupted.\""), std::string::npos) << warning;
    EXPECT_NE(contents(html).find("bookTime: 1700000000,"), std::string::npos);
}

TEST_F(WebCommand, RefusesOutputsItMustNotReplace) {
    const std::string bookBefore = contents(data_);
    const std::string link = dir_.file("link-to-data");
    std::filesystem::create_symlink(data_, link);
    const size_t before = filesIn(dir_.path());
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
    EXPECT_EQ(contents(data_), bookBefore);
    EXPECT_EQ(filesIn(dir_.path()), before) << "nothing written anywhere";
}

}  // namespace
