// unpack: the parts it writes hold the book, and build turns them back into a
// file with the same bytes wherever the viewer reads.
#include <gtest/gtest.h>

#include <toml++/toml.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "tests/inspect/book_compare.h"
#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/output/system_calls.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/psf_font.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"
#include "tools/pack/inspect/glyph_characters.h"
#include "tools/png/png_image.h"

namespace {

// Widens a six-bit colour value to eight bits by repeating its top two bits at the bottom, so both
// ends of the range are met exactly: 0 stays 0, 63 becomes 252 | 3 = 255, and 20 becomes 80 | 1 =
// 81.
uint8_t to8(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Runs a command in this process and returns its status. The words are taken by value because the
// command gets pointers to writable characters; they point into this copy, which lives until the
// command returns. No program name goes in front.
int runCommand(int (*command)(pack::Arguments), std::vector<std::string> words) {
    std::vector<char*> argv;
    // By reference, since pointers into a loop copy would dangle after each turn.
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    return command(pack::Arguments(argv.data(), argv.size()));
}

// Every byte the viewer uses: the head from the button pieces to the end of
// the page table (less the unused tails of the pointer images) and each page
// block from its offset to its last entry.
void expectSameWhereTheViewerReads(const std::vector<uint8_t>& actual,
                                   const std::vector<uint8_t>& expected) {
    // The ranges come from the expected file alone, so a rebuilt book that puts a page block at
    // another offset fails even if the block itself is right. The ASSERTs here leave only this
    // function; the calling test goes on.
    inspect::BookFile file = inspect::readBook(expected);
    ASSERT_TRUE(file.findings.empty());
    std::vector<std::pair<int64_t, int64_t>> ranges;  // [from, to)
    // The page table holds four bytes for each page: with three pages it ends 12 bytes after
    // PAGE_OFFSETS_OFFSET.
    int64_t tableEnd = PAGE_OFFSETS_OFFSET + 4 * static_cast<int64_t>(file.pages.size());
    int64_t imageBytes = CURSOR_IMAGE_WIDTH * CURSOR_IMAGE_HEIGHT;
    // One range covers the button pieces and the first pointer image; the next starts at the hand
    // image, so what lies between the two images is not compared.
    ranges.push_back({BUTTON_PIECES_OFFSET, CURSOR_IMAGES_OFFSET + imageBytes});
    ranges.push_back({CURSOR_IMAGES_OFFSET + HAND_IMAGE_OFFSET,
                      CURSOR_IMAGES_OFFSET + HAND_IMAGE_OFFSET + imageBytes});
    ranges.push_back({FONT_OFFSET, tableEnd});
    for (const inspect::PageRecord& page : file.pages) {
        ranges.push_back({page.offset, page.end});
    }
    for (auto [from, to] : ranges) {
        // Checked before the loop, which indexes actual without a bounds check.
        ASSERT_LE(static_cast<size_t>(to), actual.size()) << "the rebuilt file is too short";
        int differences = 0;
        for (int64_t at = from; at < to; ++at) {
            // The count goes up only for bytes that differ, and goes on after the fifth: 1000
            // wrong bytes give five lines here and the full number in the check after the loop.
            if (actual[at] != expected[at] && ++differences <= 5) {
                ADD_FAILURE() << "byte " << at << " is " << int{actual[at]} << ", was "
                              << int{expected[at]};
            }
        }
        EXPECT_EQ(differences, 0) << "in bytes " << from << " to " << to;
    }
}

TEST(Unpack, WritesPartsThatHoldTheBook) {
    inspect_test::ByteBuiltBook built = inspect_test::byteBuiltBook();
    const book::Book& b = built.expected;
    test_support::ScratchFolder folderScratch("parts");
    std::string folder = folderScratch.string();
    std::vector<std::string> notes =
        inspect::unpackBook(inspect::readBook(built.bytes), folder, {"test book", ""});
    EXPECT_TRUE(notes.empty());

    toml::table manifest = toml::parse_file(folder + "/book.toml");
    EXPECT_EQ(manifest["book"]["exact"].value<bool>(), true);
    pack::PsfFont font =
        pack::readPsfFont(folder + "/" + *manifest["book"]["font"].value<std::string>());
    ASSERT_EQ(font.glyphs.size(), 256u);
    // A glyph is 16 bytes, and glyph g starts at byte g * 16 of the book's font: 'G', number 71,
    // at byte 1136.
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(std::memcmp(font.glyphs[g].data(), &b.font[g * 16], 16), 0) << "glyph " << g;
    }
    EXPECT_EQ(font.glyphOf.size(), 256u) << "one character per glyph";
    EXPECT_EQ(font.glyphOf.at(U'G'), static_cast<uint32_t>('G'));

    png::Image pieces = png::read(folder + "/buttons.png");
    ASSERT_TRUE(pieces.indexed);
    EXPECT_EQ(pieces.width, 24u);
    for (int i = 0; i < BUTTON_PIECES_SIZE; ++i) {
        // The book stores each piece whole, 16 rows of 8 bytes, while the picture sets the pieces
        // side by side. Byte 200 is piece 1, row 9, column 0, which is pixel 9 * 24 + 8 = 224 of
        // the picture.
        int p = i / 128, r = i % 128 / 8, c = i % 8;
        EXPECT_EQ(pieces.indices[r * 24 + p * 8 + c], b.buttonPieces[i]) << "piece byte " << i;
    }
    // Both pointer images lie in the one array cursorImages. The comparison takes its length from
    // the picture, so the bytes after an image's last pixel play no part.
    for (auto [name, at] : {std::pair{"cursor", 0}, std::pair{"hand", HAND_IMAGE_OFFSET}}) {
        png::Image image = png::read(folder + "/" + *manifest["book"][name].value<std::string>());
        ASSERT_TRUE(image.indexed);
        EXPECT_TRUE(
            std::equal(image.indices.begin(), image.indices.end(), b.cursorImages.begin() + at))
            << name;
    }

    toml::array& pages = *manifest["page"].as_array();
    // The loop below indexes two pages, so a wrong count must end the test here.
    ASSERT_EQ(pages.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        toml::table& page = *pages[k].as_table();
        png::Image picture = png::read(folder + "/" + *page["picture"].value<std::string>());
        ASSERT_TRUE(picture.indexed);
        EXPECT_EQ(picture.indices, b.pages[k].picture);
        ASSERT_EQ(picture.palette.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            // The book keeps an entry's three bytes in the reverse of the picture's order, six
            // bits each: the bytes 10, 20, 63 must come out as 255, 81, 40.
            const uint8_t* dac = &b.pages[k].palette[i * 3];
            EXPECT_EQ(picture.palette[i][0], to8(dac[2]));
            EXPECT_EQ(picture.palette[i][1], to8(dac[1]));
            EXPECT_EQ(picture.palette[i][2], to8(dac[0]));
        }
        // The shade tables travel as pixel values of a picture 256 wide and 4 high, row after row:
        // byte 600 is row 2, column 88.
        png::Image shades = png::read(folder + "/" + *page["shade_tables"].value<std::string>());
        EXPECT_EQ(shades.width, 256u);
        EXPECT_EQ(shades.height, 4u);
        EXPECT_TRUE(std::equal(shades.indices.begin(), shades.indices.end(),
                               b.pages[k].shadeTables.begin()));
    }
    // The leading space has to survive, and the line break comes out as a single newline
    // character.
    EXPECT_EQ(pages[0].as_table()->get("text")->value<std::string>(),
              " plain @gold plain\nsecond row");
    // A page without text has no key at all; an empty text is something else and is written as an
    // empty text_bytes.
    EXPECT_FALSE(pages[1].as_table()->contains("text"));
    toml::table& go = *(*pages[0].as_table())["button"].as_array()->get(0)->as_table();
    EXPECT_EQ(go["label"].value<std::string>(), "Go");
    // Links are written with the ids unpack makes up, "p" and the page's number from 0, so "p1" is
    // the second page.
    EXPECT_EQ(go["to"].value<std::string>(), "p1");
    // A button gives only a corner, whereas the area below gives all four sides of its rectangle.
    EXPECT_EQ(*go["at"].as_array(), toml::array(100, 50));
    toml::table& area = *(*pages[0].as_table())["area"].as_array()->get(0)->as_table();
    EXPECT_EQ(area["kind"].value<int>(), 7);
    EXPECT_EQ(*area["rect"].as_array(), toml::array(300, 300, 400, 400));
}

TEST(Unpack, NotesWhatTheRebuiltBookCannotHold) {
    // A case spoils one thing in a clean book and says exactly how many notes unpackBook must
    // return for it.
    struct Case {
        const char* name;
        std::function<void(book::Book&)> change;
        size_t notes;
    };
    // The changes lean on the layout of cleanBook(): bytes 28 and 29 of the first page's text are
    // a line break, 13 then 10. Overwriting byte 29 leaves the 13 alone, overwriting byte 28
    // leaves the 10 alone. A change to that sample book can make these indices mean something
    // else.
    const Case cases[] = {
        {"clean", [](book::Book&) {}, 0},
        {"target past the last page", [](book::Book& b) { b.pages[1].hotspots[0].target = 5; }, 2},
        // Kept as the text's bytes: nothing is lost.
        {"line break without 10", [](book::Book& b) { b.pages[0].text->at(29) = 'x'; }, 0},
        {"10 alone", [](book::Book& b) { b.pages[0].text->at(28) = 'x'; }, 0},
        // Drawn off the frame, and its rectangle (620..560) inside out.
        {"button leaving the frame", [](book::Book& b) { b.pages[2].hotspots[1].x1 = 620; }, 2},
        // The viewer draws the button; no click lands in its rectangle.
        {"button rect of no height",
         [](book::Book& b) { b.pages[2].hotspots[1].y2 = b.pages[2].hotspots[1].y1; }, 1},
        {"area rect one pixel wide",
         [](book::Book& b) { b.pages[0].hotspots[4].x2 = b.pages[0].hotspots[4].x1 + 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new book and a new folder, so the faults do not add up.
        book::Book b = inspect_test::cleanBook();
        c.change(b);
        test_support::ScratchFolder folderScratch("notes");
        std::string folder = folderScratch.string();
        // The changed book goes through serialize and readBook first, so unpackBook meets the
        // fault as it would in a file.
        std::vector<std::string> notes =
            inspect::unpackBook(inspect::readBook(book::serialize(b)), folder, {"book", ""});
        // The message shows the first note, and must not touch notes[0] when there is none.
        EXPECT_EQ(notes.size(), c.notes) << (notes.empty() ? "" : notes[0]);
    }
}

// The command's verdict on the round trip: status 0 only when the manifest it
// wrote builds the book again; otherwise status 1 and what was not carried
// over, or why the manifest does not build.
TEST(UnpackCommand, SaysWhatItCouldNotCarryOverWithStatus1) {
    // A status of -1 leaves the outcome open: such a case is judged only by whether unpack's
    // verdict agrees with what build then does.
    struct Case {
        const char* name;
        std::function<void(book::Book&)> change;
        int status;
    };
    const Case cases[] = {
        {"clean", [](book::Book&) {}, 0},
        {"10 alone", [](book::Book& b) { b.pages[0].text->at(28) = 'x'; }, 0},
        {"target past the last page", [](book::Book& b) { b.pages[1].hotspots[0].target = 5; }, 1},
        {"button leaving the frame", [](book::Book& b) { b.pages[2].hotspots[1].x1 = 620; }, 1},
        {"button rect of no height",
         [](book::Book& b) { b.pages[2].hotspots[1].y2 = b.pages[2].hotspots[1].y1; }, 1},
        {"rectangle inside out",
         [](book::Book& b) { std::swap(b.pages[0].hotspots[3].x1, b.pages[0].hotspots[3].x2); },
         -1},
        {"kind past the known ones", [](book::Book& b) { b.pages[0].hotspots[4].kind = 99; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book::Book b = inspect_test::cleanBook();
        c.change(b);
        test_support::ScratchFolder folderScratch("verdict");
        std::string folder = folderScratch.string();
        inspect_test::writeBook(folder + "/data", book::serialize(b));
        // Only one capture of a stream can be open at a time, so this text is fetched before
        // build's output is captured below.
        testing::internal::CaptureStderr();
        const int status =
            runCommand(pack::unpackCommand, {folder + "/data", "-o", folder + "/parts"});
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status) << said;
        }
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // Build runs even when unpack reported status 1, because a claim that the manifest does
        // not build has to be tested against a real attempt.
        const int built = runCommand(pack::buildCommand,
                                     {folder + "/parts/book.toml", "-o", folder + "/rebuilt"});
        testing::internal::GetCapturedStdout();
        const std::string buildSaid = testing::internal::GetCapturedStderr();
        // Status 0 promises silence and a manifest that builds. Status 1 must give a reason: after
        // "not carried over" build may succeed or fail, but after "does not build" it has to fail.
        if (status == 0) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(built, 0) << buildSaid;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(said.find("not carried over: ") != std::string::npos ||
                        (said.find("does not build: ") != std::string::npos && built != 0))
                << said;
        }
    }
}

// The same verdict over books with random faults in their links and texts.
TEST(UnpackCommand, StatusZeroOnlyWhenTheManifestBuilds) {
    // The seed is fixed, so the generator gives the same numbers in each run. The distribution's
    // way of using them is left to the standard library, so the field values can differ between
    // platforms.
    std::mt19937 random(25);
    std::uniform_int_distribution<int> value(-700, 700);
    int refused = 0;
    for (int round = 0; round < 30; ++round) {
        book::Book b = inspect_test::cleanBook();
        // One, two or three changes, in turn: rounds 0, 1 and 2 make 1, 2 and 3, and round 3 makes
        // one again.
        for (int changes = 1 + round % 3; changes > 0; --changes) {
            book::Page& page = b.pages[static_cast<size_t>(random() % b.pages.size())];
            // A page without hotspots can only have its text changed; any other page has that
            // happen about one time in four. If the text is missing or empty the turn passes
            // without a change, which also keeps the remainder below from dividing by zero.
            if (page.hotspots.empty() || random() % 4 == 0) {
                if (page.text && !page.text->empty()) {
                    page.text->at(random() % page.text->size()) = static_cast<uint8_t>(random());
                }
                continue;
            }
            book::HotspotEntry& h = page.hotspots[random() % page.hotspots.size()];
            // Any of the six fields may be hit, and values from -700 to 700 fit in 16 bits, so the
            // cast loses nothing.
            int16_t* fields[] = {&h.kind, &h.target, &h.x1, &h.y1, &h.x2, &h.y2};
            *fields[random() % 6] = static_cast<int16_t>(value(random));
        }
        test_support::ScratchFolder folderScratch("random-verdict");
        std::string folder = folderScratch.string();
        inspect_test::writeBook(folder + "/data", book::serialize(b));
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int status =
            runCommand(pack::unpackCommand, {folder + "/data", "-o", folder + "/parts"});
        // A refused book is not built and counts as 0, so the check on built below has force only
        // for rounds where unpack returned 0.
        const int built = status == 0 ? runCommand(pack::buildCommand, {folder + "/parts/book.toml",
                                                                        "-o", folder + "/rebuilt"})
                                      : 0;
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        // A faulty book may be refused with status 1, but never with another one, such as the 2
        // for a wrong command line.
        EXPECT_TRUE(status == 0 || status == 1) << said;
        EXPECT_EQ(built, 0) << "round " << round << ": " << said;
        refused += status == 1;
    }
    EXPECT_GT(refused, 0);  // the faults reached what a manifest cannot say
}

// The output folder is the one that holds the book, so it is not empty. Unpack must refuse it and
// add nothing: the book stays the only entry. Leaving out -o is an error in the command line and
// has its own status, 2.
TEST(UnpackCommand, RefusesAFolderThatHoldsFiles) {
    test_support::ScratchFolder folderScratch("busy");
    std::string folder = folderScratch.string();
    inspect_test::writeBook(folder + "/data", book::serialize(inspect_test::cleanBook()));
    EXPECT_EQ(runCommand(pack::unpackCommand, {folder + "/data", "-o", folder}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(runCommand(pack::unpackCommand, {folder + "/data"}), 2);
}

// A link to the book put into the folder while unpack writes there, where
// the manifest goes: the book is one of unpack's inputs and keeps its bytes.
std::string plantedLink;
// The hook captures nothing, so it takes both paths from here, and they must be set before it is
// installed.
std::string plantedTarget;

TEST(UnpackCommand, NeverReplacesTheBookThroughALinkPutInMeanwhile) {
    test_support::ScratchFolder folderScratch("planted");
    const std::string folder = folderScratch.string();
    const std::vector<uint8_t> bytes = book::serialize(inspect_test::cleanBook());
    inspect_test::writeBook(folder + "/data", bytes);
    plantedLink = folder + "/parts/book.toml";
    plantedTarget = folder + "/data";
    // The hook is asked before a system call of the writer; returning 0 lets the call go ahead.
    // The link is planted when an unnamed file is opened. Should that fail, the error is dropped
    // and the next such call tries again; once the link is there it is left alone.
    output::setFaultHook([](output::SystemCall call) {
        std::error_code error;
        if (call == output::SystemCall::openUnnamed && !std::filesystem::is_symlink(plantedLink))
            std::filesystem::create_symlink(plantedTarget, plantedLink, error);
        return 0;
    });
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = runCommand(pack::unpackCommand, {folder + "/data", "-o", folder + "/parts"});
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    // The hook stays in force until it is taken out, so this comes before the checks and before
    // any later test writes a file.
    output::setFaultHook(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("it is the input"), std::string::npos) << said;
    std::ifstream in(folder + "/data", std::ios::binary);
    EXPECT_TRUE(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) == bytes);
    // A refused run leaves no output folder behind, and the planted link goes with it.
    EXPECT_FALSE(std::filesystem::exists(folder + "/parts"));
}

// The words come out as the sample book's author wrote them: texts and
// labels character for character, links to the same pages.
TEST(Unpack, WritesTheSampleBooksWordsAsItsManifestHasThem) {
    std::string sample = std::string(FOLIO_SOURCE_DIR) + "/examples/tour/book.toml";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    test_support::ScratchFolder folderScratch("sample-words");
    std::string folder = folderScratch.string();
    ASSERT_EQ(runCommand(pack::buildCommand, {sample, "-o", folder + "/data"}), 0);
    ASSERT_EQ(runCommand(pack::unpackCommand, {folder + "/data", "-o", folder + "/parts"}), 0);
    toml::table original = toml::parse_file(sample);
    toml::table unpacked = toml::parse_file(folder + "/parts/book.toml");
    toml::array& originalPages = *original["page"].as_array();
    toml::array& unpackedPages = *unpacked["page"].as_array();
    ASSERT_EQ(unpackedPages.size(), originalPages.size());
    std::map<std::string, std::string> idOf;  // original id -> unpacked id
    // The ids are paired by position in a pass of their own, because a link may lead to a later
    // page whose id would not be in the map yet.
    for (size_t k = 0; k < originalPages.size(); ++k) {
        std::string id = "p";
        idOf[*(*originalPages[k].as_table())["id"].value<std::string>()] = id += std::to_string(k);
    }
    for (size_t k = 0; k < originalPages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        toml::table& a = *originalPages[k].as_table();
        toml::table& b = *unpackedPages[k].as_table();
        // Both sides are optional values, so a page without text matches only a page without text.
        EXPECT_EQ(a["text"].value<std::string>(), b["text"].value<std::string>());
        for (const char* kind : {"button", "area"}) {
            toml::array* as = a[kind].as_array();
            toml::array* bs = b[kind].as_array();
            // A page that has no buttons or areas has no such array; it must then be missing on
            // both sides, and there is nothing more to compare.
            ASSERT_EQ(as == nullptr, bs == nullptr) << kind;
            if (as == nullptr) {
                continue;
            }
            ASSERT_EQ(as->size(), bs->size()) << kind;
            for (size_t i = 0; i < as->size(); ++i) {
                toml::table& ha = *as->get(i)->as_table();
                toml::table& hb = *bs->get(i)->as_table();
                // Entries are paired by index, so their order within the page has to be kept as
                // well. An entry without a label matches only another without one.
                EXPECT_EQ(ha["label"].value<std::string>(), hb["label"].value<std::string>());
                EXPECT_EQ(idOf[*ha["to"].value<std::string>()], *hb["to"].value<std::string>());
            }
        }
    }
}

// Glyphs are recognised by their bits, not their numbers. The font starts all blank and gets a few
// glyphs of the reference font, some at numbers that are not their characters.
TEST(Unpack, NamesGlyphsByTheReferenceFontsCharacters) {
    pack::PsfFont reference = pack::readPsfFont(pack::DEFAULT_FONT);
    std::array<uint8_t, FONT_SIZE> font{};
    // Copies the 16 bytes of the reference glyph for c to the given number; at() throws if the
    // reference font lacks that character.
    auto place = [&](int number, char32_t c) {
        std::memcpy(&font[number * 16], reference.glyphs[reference.glyphOf.at(c)].data(), 16);
    };
    place('A', U'A');
    place(130, U'\u20AC');      // a euro sign at a number of build's own choosing
    place(131, U'\u20AC');      // the same bits again: a character of their own
    font[132 * 16 + 3] = 0x5A;  // bits no glyph of the reference has
    std::array<char32_t, GLYPH_COUNT> characters =
        inspect::glyphCharacters(font, pack::DEFAULT_FONT);
    EXPECT_EQ(characters['A'], U'A');
    EXPECT_EQ(characters[130], U'\u20AC');
    EXPECT_NE(characters[131], U'\u20AC');
    // Unknown bits get a character of the private use area, 0xE000 plus the glyph's number, here
    // 0xE084. Blank glyph 0 gets one too, while blank glyph 233 gets the character with its own
    // number, 0xE9.
    EXPECT_EQ(characters[132], 0xE000u + 132);
    EXPECT_EQ(characters[0], 0xE000u);
    EXPECT_EQ(characters[233], U'\u00E9');
    // A character given twice would make the set smaller than the font.
    std::set<char32_t> distinct(characters.begin(), characters.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(GLYPH_COUNT));
}

// The round trip through build, with the exact keys of docs/manifest.md.
void expectRoundTrip(const std::vector<uint8_t>& original, const std::string& name) {
    test_support::ScratchFolder folderScratch(name);
    std::string folder = folderScratch.string();
    inspect_test::writeBook(folder + "/original", original);
    // Status 0 is required, so a book that unpack has anything to note about does not pass as a
    // round trip.
    ASSERT_EQ(runCommand(pack::unpackCommand, {folder + "/original", "-o", folder + "/parts"}), 0);
    std::string rebuilt = folder + "/rebuilt";
    testing::internal::CaptureStderr();
    int status = runCommand(pack::buildCommand, {folder + "/parts/book.toml", "-o", rebuilt});
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << errors;
    // The original comes second because its page table decides which bytes are compared.
    expectSameWhereTheViewerReads(inspect::readFileBytes(rebuilt), original);
}

// A plain manifest builds with the keys every build knows: pixels, palette
// entries in use, words, links, font and resources come back; only what
// build makes itself (shade tables, unused entries) may differ.
TEST(UnpackPlain, BuildsTheSampleBookAgainAllButItsShades) {
    std::string sample = std::string(FOLIO_SOURCE_DIR) + "/examples/tour/book.toml";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    test_support::ScratchFolder folderScratch("plain");
    std::string folder = folderScratch.string();
    ASSERT_EQ(runCommand(pack::buildCommand, {sample, "-o", folder + "/data"}), 0);
    // With --plain the shade tables are not written, so build has to make its own.
    ASSERT_EQ(
        runCommand(pack::unpackCommand, {folder + "/data", "-o", folder + "/parts", "--plain"}), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/parts/pages/p0-shades.png"));
    ASSERT_EQ(
        runCommand(pack::buildCommand, {folder + "/parts/book.toml", "-o", folder + "/rebuilt"}),
        0);
    book::Book original = inspect::readBookFile(folder + "/data").book;
    book::Book rebuilt = inspect::readBookFile(folder + "/rebuilt").book;
    // Before the comparison, whatever build is free to choose is copied from the rebuilt book into
    // the original. What still differs after that is a real loss.
    for (size_t k = 0; k < original.pages.size(); ++k) {
        book::Page& page = original.pages[k];
        std::vector<bool> used(256, false);
        for (uint8_t v : page.picture) {
            used[v] = true;
        }
        for (int i = 0; i < 256; ++i) {
            if (!used[i]) {  // made afresh: compare only what the picture uses
                // Three bytes for each entry: an unused entry 5 has bytes 15 to 17 taken over.
                std::copy_n(&rebuilt.pages[k].palette[i * 3], 3, &page.palette[i * 3]);
            }
        }
        page.shadeTables = rebuilt.pages[k].shadeTables;
    }
    inspect_test::expectSameBook(rebuilt, original);
}

TEST(UnpackRoundTrip, GivesBackTheByteBuiltBook) {
    expectRoundTrip(inspect_test::byteBuiltBook().bytes, "round-bytes");
}

// Kinds other than 1, a text of MAX_TEXT bytes and pixels on the entries an
// ordinary build keeps for itself.
TEST(UnpackRoundTrip, GivesBackTheCleanBook) {
    expectRoundTrip(book::serialize(inspect_test::cleanBook()), "round-clean");
}

// Text that 'text' cannot say comes back byte for byte: line ends of every
// irregular form, and a text of length 0, which is not "no text".
TEST(UnpackRoundTrip, GivesBackTextOfAnyLineEndsAndAnEmptyText) {
    book::Book b = inspect_test::cleanBook();
    // In order: a 13 alone, a 10 alone, the pair reversed as 10 13, one regular 13 10, and a 13 as
    // the last byte.
    b.pages[0].text = std::vector<uint8_t>{'a', 13, 'b', 10, 'c', 10, 13, 'd', 13, 10, 'e', 13};
    b.pages[1].text = std::vector<uint8_t>{};
    b.pages[2].text = std::vector<uint8_t>{10};
    std::vector<uint8_t> original = book::serialize(b);
    expectRoundTrip(original, "round-line-ends");
    // Equal bytes do not show how the text travelled, so the book is unpacked once more to look
    // into the manifest itself.
    test_support::ScratchFolder folderScratch("round-line-ends-manifest");
    std::string folder = folderScratch.string();
    std::vector<std::string> notes =
        inspect::unpackBook(inspect::readBook(original), folder, {"book", ""});
    // The message is evaluated only when the check fails, so notes[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(notes.empty()) << notes[0];
    std::ifstream in(folder + "/book.toml");
    std::string manifest{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(manifest.find("text_bytes = [97, 13, 98, 10, 99, 10, 13, 100, 13, 10, 101, 13]\n"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("text_bytes = []\n"), std::string::npos);
}

// The source's name goes into a comment: a line break in it must not make
// manifest lines of its own.
TEST(Unpack, EscapesTheSourceNameInTheManifestsComment) {
    test_support::ScratchFolder folderScratch("source-name");
    std::string folder = folderScratch.string();
    // Written out raw, this name would end the comment and add a page to the manifest.
    inspect::unpackBook(inspect::readBook(book::serialize(inspect_test::cleanBook())), folder,
                        {"evil\n[[page]]\nid = \"x\"", ""});
    std::ifstream in(folder + "/book.toml");
    std::string manifest{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(manifest.find("unpack from evil\\u000A[[page]]"), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("\nid = \"x\""), std::string::npos);
}

// The original here is a file build made from the sample manifest, so the test compares a first
// build with a second one made from the unpacked parts.
TEST(UnpackRoundTrip, GivesBackTheSampleBook) {
    std::string sample = std::string(FOLIO_SOURCE_DIR) + "/examples/tour/book.toml";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    test_support::ScratchFolder folderScratch("round-sample-build");
    std::string folder = folderScratch.string();
    ASSERT_EQ(runCommand(pack::buildCommand, {sample, "-o", folder + "/data"}), 0);
    expectRoundTrip(inspect::readFileBytes(folder + "/data"), "round-sample");
}

}  // namespace
