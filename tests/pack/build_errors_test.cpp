// Every fault a manifest can hold, each named with its line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/manifest.h"

namespace pack {
namespace {

std::string page(const std::string& id, const std::string& picture = "p.png",
                 const std::string& rest = "", bool markPicture = false) {
    return "[[page]]\nid = \"" + id + "\"\npicture = \"" + picture + "\"" +
           (markPicture ? " # here\n" : "\n") + rest;
}

// Four lines, and `at` is pasted in as raw TOML. It ends with a newline and opens no further
// table, so a key appended by the caller, such as "  kind = 7 # here\n", lands in this same
// button. Cases that need a mark on an inner line write the table out by hand instead.
std::string button(const std::string& label, const std::string& at, const std::string& to = "a") {
    return "  [[page.button]]\n  label = \"" + label + "\"\n  at = " + at + "\n  to = \"" + to +
           "\"\n";
}

// Three lines, with `rect` pasted in as raw TOML. As with button(), a key appended after it
// belongs to this area; the kind cases rely on that.
std::string area(const std::string& rect, const std::string& to = "a") {
    return "  [[page.area]]\n  rect = " + rect + "\n  to = \"" + to + "\"\n";
}

// Passes the index to `part` so that the pieces can differ: the 21-page case turns it into the ids
// "0" to "19", which keeps the duplicate-id fault from hiding the one under test. Zero times gives
// "".
std::string repeat(int times, const std::function<std::string(int)>& part) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part(i);
    return out;
}

// The manifest line that ends with "# here", or 0 for an error about the
// whole file.
int markedLine(const std::string& manifest) {
    // Counting starts at 1, as the build's messages do, which leaves 0 free to mean that no mark
    // was found. The number is relative to the case's own text, so expectFault() has to add the
    // lines that build() puts before it.
    int line = 1;
    for (size_t at = 0; at < manifest.size(); ++at) {
        // The first mark wins. Close to the end compare() looks at fewer than six characters and
        // simply finds them unequal, so no bounds check is needed.
        if (manifest.compare(at, 6, "# here") == 0)
            return line;
        if (manifest[at] == '\n')
            ++line;
    }
    return 0;
}

// One broken manifest and a piece of the message it must give. An empty `says` is found in any
// message, so the "not TOML" case checks the line alone and leaves the parser's wording open.
struct Case {
    const char* name;
    std::string manifest;
    const char* says;
};

// GoogleTest makes a new fixture for each test, so each one starts with its own scratch folder and
// the files written by SetUp(). Manifests name those files by bare name, relative to book.toml in
// the same folder.
class BuildErrors : public testing::Test {
  protected:
    // Apart from p.png, which is good in an ordinary build, each file is wrong in one chosen way,
    // so that a case meets the check it is meant for. few.png has the screen's size but 16 palette
    // entries; rgb-shades.png has the 256 x 4 of shade tables but is not indexed.
    void SetUp() override {
        font_ = test::writeAsciiFont(dir_.path());
        std::vector<uint8_t> rgb(static_cast<size_t>(PICTURE_SIZE) * 3, 90);
        png::writeRgb(dir_.file("p.png"), SCREEN_WIDTH, SCREEN_HEIGHT, rgb);
        png::writeRgb(dir_.file("small.png"), 320, 200, std::vector<uint8_t>(320 * 200 * 3, 9));
        png::writeIndexed(dir_.file("few.png"), SCREEN_WIDTH, SCREEN_HEIGHT,
                          test::indexedPixels({0, 1, 2}), test::testPalette(16));
        png::writeRgb(dir_.file("rgb-shades.png"), 256, 4, std::vector<uint8_t>(256 * 4 * 3, 9));
        dir_.write("text.png", "this is no picture");
        // The huge picture is expected to be refused by its stated size: 20000 x 20000 is
        // 400000000 pixels, against a limit of 25000000. The messages must quote that size, not
        // complain of damaged data.
        dir_.write("huge.png", test::pngHeaderOnly(20000, 20000));
    }

    // The build's error, or "" when it succeeds.
    std::string build(const std::string& manifest) {
        // The case's text follows directly after the font key, with no header between. A text that
        // starts with a key, such as "exact = true\n" or "background = ...", therefore sets it in
        // [book], while one that starts with [[page]] opens the first page. Adding or removing a
        // line here changes the offset of 2 in expectFault().
        dir_.write("book.toml", "[book]\nfont = \"test.psfu\"\n" + manifest);
        try {
            // Reading and building share one try block, since a fault may show up in either step.
            // Just BuildError is turned into text; another kind of exception leaves this function
            // and fails the running test.
            buildBook(readManifest(dir_.file("book.toml")), BuildOptions{});
        } catch (const BuildError& e) {
            return e.what();
        }
        return "";
    }

    // Checks one case in two parts: the message must begin with the manifest's path and line, and
    // must contain `says` somewhere. The ASSERT returns from this helper alone, so a manifest that
    // builds by mistake doesn't stop the cases after it.
    void expectFault(const Case& c) {
        SCOPED_TRACE(c.name);
        std::string message = build(c.manifest);
        ASSERT_FALSE(message.empty()) << "built";
        int line = markedLine(c.manifest);
        // Two lines of [book] come before every case's manifest.
        std::string where = dir_.file("book.toml") + ":";
        // For "missing picture" the mark is on the third line of the case, so the message must
        // start with ".../book.toml:5:". Without a mark, as in "no pages", just the path and its
        // colon are required.
        if (line)
            where += std::to_string(line + 2) + ":";
        // rfind with position 0 can match at the very start and nowhere else, which makes it a
        // prefix test.
        EXPECT_EQ(message.rfind(where, 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }

    test::ScratchFolder dir_;
    std::string font_;
};

// Button widths follow from 8 pixels a character, with two characters added to the label. 79
// letters give (79 + 2) * 8 = 648 pixels, more than the screen's 640; 78 give exactly 640, hence
// "at most 78". The 64-bit cases put a coordinate at the end of its range, where adding a width or
// taking a difference would overflow, and the ordinary range message is still expected.
TEST_F(BuildErrors, EachFaultNamesItsLineAndWhatIsWrong) {
    // The largest corner that still fits this label. The cases at [545, 464] and [0, 465] each go
    // one pixel beyond a limit, and the check after the loop uses the limits themselves, so an
    // off-by-one on either side shows.
    const std::string width10 = "[544, 464]";  // 640 - 8 * 12: a 10-letter label
    // In text, "# here" is part of the string and takes up columns. In the tab case 66 letters are
    // followed by a tab to column 72, then the nine characters of "ab # here" make 81, so the "e"
    // of the mark is what gets cut off. The plain case is 78 + 3 = 81, cutting "z". Changing the
    // mark's wording would change the tab case's numbers. For strings left open, the mark sits
    // where the string starts, not where the reader gives up.
    const Case cases[] = {
        {"missing picture", page("a", "nowhere.png", "", true), "nowhere.png"},
        {"unreadable picture", page("a", "text.png", "", true),
         "not a picture file; folio-pack reads PNG, JPEG and WebP"},
        {"picture of the wrong size", page("a", "small.png", "", true), "320 x 200"},
        {"unknown page id",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [0, 0]\n  to = \"b\" # here\n"),
         "no page has the id 'b'; the one id is 'a'"},
        {"unknown page id among several",
         page("cover") + page("two", "p.png",
                              "  [[page.area]]\n  rect = [0, 0, 9, 9]\n  to = \"Cover\" # here\n"),
         "no page has the id 'Cover'; the ids are 'cover', 'two'"},
        {"no pages", "", "no pages"},
        {"21 pages",
         repeat(20, [](int i) { return page(std::to_string(i)); }) +
             "[[page]] # here\nid = \"last\"\npicture = \"p.png\"\n",
         "page 20 is one too many: a book holds 20 pages, 0 to 19"},
        {"10 hotspots",
         page("a", "p.png",
              repeat(9, [](int) { return area("[1, 1, 9, 9]"); }) +
                  "  [[page.area]] # here\n  rect = [1, 1, 9, 9]\n  to = \"a\"\n"),
         "more than 9 hotspots"},
        {"label of 80 characters",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"" + std::string(80, 'x') +
                  "\" # here\n  at = [0, 0]\n  to = \"a\"\n"),
         "80 characters"},
        {"character the font lacks in a label",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"caf\u00e9\" # here\n  at = [0, 0]\n  to = \"a\"\n"),
         "U+00E9"},
        {"character the font lacks in the text",
         page("a", "p.png", "text = \"\"\"\nfine line\nsecond \u2603 line # here\n\"\"\"\n"),
         "U+2603"},
        {"text too wide", page("a", "p.png", "text = \"" + std::string(78, 'w') + "xyz\" # here\n"),
         "runs 1 column past the 80 of the screen: this line is 81 columns, and \"z\" is cut off"},
        {"text too wide by a tab",
         page("a", "p.png",
              "text = \"\"\"\nfine\n" + std::string(66, 'w') + "\tab # here\n\"\"\"\n"),
         "runs 1 column past the 80 of the screen: this line is 81 columns, and \"e\" is cut off"},
        {"label too long for the screen",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"" + std::string(79, 'x') +
                  "\" # here\n  at = [0, 0]\n  to = \"a\"\n"),
         "too long for the screen: with its 79 characters the button is 648 pixels wide, and the "
         "screen 640; a label holds at most 78"},
        {"button at the end of 64 bits",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [9223372036854775807, 0] # here\n"
              "  to = \"a\"\n"),
         "leaves the screen"},
        {"button before the start of 64 bits",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [0, -9223372036854775808] # here\n"
              "  to = \"a\"\n"),
         "leaves the screen"},
        {"rect at the end of 64 bits",
         page("a", "p.png",
              "  [[page.area]]\n  rect = [-9223372036854775808, 0, 9223372036854775807, 9] # here\n"
              "  to = \"a\"\n"),
         "-32768 to 32767"},
        {"string left open", page("a", "p.png", "text = \"Hello # here\nid2 = \"b\"\n"),
         "the string that starts here is not closed"},
        {"text left open", page("a", "p.png", "text = \"\"\"Hello # here\nmore\n"),
         "the string that starts here is not closed"},
        {"NUL in a picture path", page("a", "p.png\\u0000x.png", "", true), "NUL character"},
        {"unknown fit", page("a", "p.png", "fit = \"zoom\" # here\n"),
         "'fit' must be \"exact\", \"cover\", \"contain\" or \"stretch\", not \"zoom\""},
        {"background not a colour", "background = \"red\" # here\n" + page("a"),
         "written \"#rrggbb\""},
        {"small picture with fit exact",
         "fit = \"cover\"\n" + page("a", "small.png", "fit = \"exact\"\n", true), "set 'fit'"},
        {"huge picture header", page("a", "huge.png", "fit = \"cover\"\n", true),
         "20000 x 20000, 400000000 pixels; a page's picture may have at most 25000000"},
        {"huge picture header, exact", page("a", "huge.png", "", true), "20000 x 20000; a page is"},
        {"huge shade tables", page("a", "p.png", "shade_tables = \"huge.png\" # here\n"),
         "must be 256 x 4, not 20000 x 20000"},
        {"text too tall",
         page("a", "p.png",
              "text = '''\n" + repeat(30, [](int) { return "row\n"; }) + "row 31 # here\n'''\n"),
         "30 rows"},
        {"button left of the frame",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [-1, 10] # here\n  to = \"a\"\n"),
         "leaves the screen"},
        {"button right of the frame",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"0123456789\"\n  at = [545, 464] # here\n  to = "
              "\"a\"\n"),
         "x must lie from 0 to 544"},
        {"button below the frame",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [0, 465] # here\n  to = \"a\"\n"),
         "y from 0 to 464"},
        {"button above the frame",
         page("a", "p.png",
              "  [[page.button]]\n  label = \"Go\"\n  at = [0, -1] # here\n  to = \"a\"\n"),
         "leaves the screen"},
        {"empty rect",
         page("a", "p.png", "  [[page.area]]\n  rect = [5, 5, 6, 50] # here\n  to = \"a\"\n"),
         "holds no point"},
        {"rect past 16 bits",
         page("a", "p.png", "  [[page.area]]\n  rect = [0, 0, 40000, 9] # here\n  to = \"a\"\n"),
         "-32768 to 32767"},
        {"duplicate id", page("a") + "[[page]]\nid = \"a\" # here\npicture = \"p.png\"\n",
         "taken already"},
        {"not TOML", page("a") + "this is = = wrong # here\n", ""},
        {"unknown key", page("a", "p.png", "pictre = \"p.png\" # here\n"),
         "unknown key 'pictre' in [[page]]; did you mean 'picture'?"},
        {"missing picture key", "[[page]] # here\nid = \"a\"\n", "needs 'picture'"},
        {"wrong type",
         page("a", "p.png", "  [[page.button]]\n  label = 5 # here\n  at = [0, 0]\n  to = \"a\"\n"),
         "must be a string"},
        {"exact not a boolean", "exact = 1 # here\n" + page("a"), "true or false"},
        {"exact with a true-colour picture", "exact = true\n" + page("a", "p.png", "", true),
         "indexed PNG of 256 palette entries; this one is true-colour"},
        {"exact with a picture of 16 entries", "exact = true\n" + page("a", "few.png", "", true),
         "this one has 16"},
        {"shade tables of the wrong size",
         page("a", "p.png", "shade_tables = \"small.png\" # here\n"), "256 x 4"},
        {"true-colour shade tables",
         page("a", "p.png", "shade_tables = \"rgb-shades.png\" # here\n"), "indexed PNG"},
        {"missing shade tables", page("a", "p.png", "shade_tables = \"none.png\" # here\n"),
         "cannot read the shade tables"},
        {"kind 0 on an area", page("a", "p.png", area("[1, 1, 9, 9]") + "  kind = 0 # here\n"),
         "other than 0"},
        {"kind past 16 bits", page("a", "p.png", area("[1, 1, 9, 9]") + "  kind = 40000 # here\n"),
         "-32768 to 32767"},
        {"kind not a whole number",
         page("a", "p.png", area("[1, 1, 9, 9]") + "  kind = \"7\" # here\n"), "whole number"},
        {"kind on a button", page("a", "p.png", button("Go", "[0, 0]") + "  kind = 7 # here\n"),
         "unknown key 'kind'"},
    };
    // The cases share one folder, but each build() writes book.toml anew and leaves the pictures
    // alone, so their order doesn't matter.
    for (const Case& c : cases)
        expectFault(c);
    // Both frame limits are inside.
    EXPECT_EQ(build(page("a", "p.png",
                         "  [[page.button]]\n  label = \"0123456789\"\n  at = " + width10 +
                             "\n  to = \"a\"\n") +
                    page("b", "p.png", button("Go", "[0, 0]"))),
              "");
}

// Being off the grid is no fault: the book must still build, and the user hears of it through the
// warning callback.
TEST_F(BuildErrors, AButtonOffTheTextGridBuildsWithAWarning) {
    std::vector<std::string> warnings;
    BuildOptions options;
    // Keeps a reference to `warnings`, which has to outlive the build that calls it.
    options.warn = [&](const std::string& w) { warnings.push_back(w); };
    // Written here and not through build(), which passes default options and would leave the
    // warnings uncollected. 40 and 432 are multiples of 8 and 16; 45 and 440 lie 5 and 8 pixels
    // past them, the numbers the warning must give.
    dir_.write("book.toml",
               "[book]\nfont = \"test.psfu\"\n" +
                   page("a", "p.png", button("On", "[40, 432]") + button("Off", "[45, 440]")));
    // A BuildError is not caught, so a build that treated the odd position as an error would fail
    // the test.
    buildBook(readManifest(dir_.file("book.toml")), options);
    ASSERT_EQ(warnings.size(), 1u);
    // Two lines of [book], three of the page, four of the first button.
    EXPECT_EQ(warnings[0].rfind(dir_.file("book.toml") + ":12: ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("5 pixels left of and 8 pixels above"), std::string::npos)
        << warnings[0];
}

TEST_F(BuildErrors, FilesOfTheBookSectionAreNamedWithTheirLine) {
    // `key` is one line of [book] or two; when a second one sets `exact`, the error must still
    // name the line of the file and not that of `exact`.
    struct FileCase {
        const char* key;
        const char* says;
    };
    dir_.write("bad.psf", "no font");
    // pieces.png is one row short of 24 x 16 and arrow.png one row short of 16 x 19. rgb-hand.png
    // has the right size, so that its colour type is what the exact build objects to.
    png::writeRgb(dir_.file("pieces.png"), 24, 15, std::vector<uint8_t>(24 * 15 * 3, 0));
    png::writeRgb(dir_.file("arrow.png"), 16, 18, std::vector<uint8_t>(16 * 18 * 3, 0));
    png::writeRgb(dir_.file("rgb-hand.png"), 16, 19, std::vector<uint8_t>(16 * 19 * 3, 0));
    // A well-formed font of 128 glyphs, half of the 256 that an exact build asks for.
    test::writeFont(dir_.file("small.psfu"), test::PsfForm::psf2, 128, {}, false);
    // No writer ever comes: a read that waited would not end.
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0644), 0);
    // /dev/zero has no end, so reading it whole would run on until memory gives out. "." is the
    // scratch folder itself, and huge.png and text.png come from SetUp().
    const FileCase cases[] = {{"font = \"fifo\"", "fifo: a named pipe, not a file"},
                              {"hand = \"fifo\"", "fifo: a named pipe, not a file"},
                              {"buttons = \"/dev/zero\"", "/dev/zero: a device, not a file"},
                              {"font = \"/dev/zero\"", "/dev/zero: a device, not a file"},
                              {"font = \"bad.psf\"", "not a PSF font"},
                              {"font = \"none.psf\"", "cannot open"},
                              {"buttons = \"pieces.png\"", "24 x 16"},
                              {"buttons = \"huge.png\"", "24 x 16, not 20000 x 20000"},
                              {"hand = \"huge.png\"", "16 x 19, not 20000 x 20000"},
                              {"font = \".\"", "a folder, not a file"},
                              {"cursor = \"arrow.png\"", "16 x 19"},
                              {"hand = \"text.png\"", "not a picture file"},
                              {"font = \"small.psfu\"\nexact = true", "at least 256"},
                              {"hand = \"rgb-hand.png\"\nexact = true", "indexed PNG"}};
    // ADD_FAILURE doesn't leave the loop, so one file wrongly accepted still lets the other cases
    // run.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.key);
        dir_.write("book.toml", std::string("[book]\n") + c.key + "\n" + page("a"));
        try {
            buildBook(readManifest(dir_.file("book.toml")), BuildOptions{});
            ADD_FAILURE() << "built";
        } catch (const BuildError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(dir_.file("book.toml") + ":2: ", 0), 0u)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A page's picture or the manifest itself that would be waited on is refused
// before a read, in the same words as any file that is not one.
TEST_F(BuildErrors, PicturesAndManifestsThatAreNotFilesAreRefusedUnread) {
    // Opening a named pipe for reading normally waits for a writer, and none comes here. If the
    // check were lost, the test would hang rather than report a failed expectation.
    ASSERT_EQ(mkfifo(dir_.file("fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir_.file("fifo.toml").c_str(), 0644), 0);
    // The picture is the one file this manifest names, so the pipe can't be hidden behind a fault
    // in another.
    dir_.write("book.toml", "[book]\n" + page("a", "fifo.png"));
    try {
        buildBook(readManifest(dir_.file("book.toml")), BuildOptions{});
        ADD_FAILURE() << "built";
    } catch (const BuildError& e) {
        EXPECT_NE(std::string(e.what()).find(dir_.file("fifo.png") + ": a named pipe, not a file"),
                  std::string::npos)
            << e.what();
    }
    // No buildBook() here: the refusal has to come from readManifest() itself.
    try {
        readManifest(dir_.file("fifo.toml"));
        ADD_FAILURE() << "read";
    } catch (const BuildError& e) {
        // Compared whole, unlike the other messages: nothing has been read yet, so there is no
        // line to name and the text is fully known.
        EXPECT_EQ(std::string(e.what()), "cannot read the manifest: " + dir_.file("fifo.toml") +
                                             ": a named pipe, not a file");
    }
}

}  // namespace
}  // namespace pack
