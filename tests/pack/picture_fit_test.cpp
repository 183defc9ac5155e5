// Pictures of other sizes fitted to the screen, and transparency laid over
// the background: on small pictures whose every pixel is known.
#include <gtest/gtest.h>

#include <functional>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/picture_fit.h"

namespace pack {
namespace {

using Colour = std::array<uint8_t, 4>;

png::Image picture(uint32_t width, uint32_t height,
                   const std::function<Colour(uint32_t x, uint32_t y)>& colourAt) {
    png::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            Colour c = colourAt(x, y);
            std::copy(c.begin(), c.end(), &image.rgba[(static_cast<size_t>(y) * width + x) * 4]);
        }
    }
    return image;
}

Colour at(const png::Image& image, int x, int y) {
    Colour c;
    std::copy_n(&image.rgba[(static_cast<size_t>(y) * image.width + x) * 4], 4, c.begin());
    return c;
}

constexpr Colour RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255},
    WHITE{255, 255, 255, 255}, BLACK{0, 0, 0, 255};
constexpr Rgb8 SLATE{0x20, 0x30, 0x40};
constexpr Colour SLATE_PIXEL{0x20, 0x30, 0x40, 255};

// Every pixel of columns [x0, x1) of every row is c.
void expectColumns(const png::Image& screen, int x0, int x1, Colour c, const char* what) {
    SCOPED_TRACE(what);
    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = x0; x < x1; ++x)
            wrong += at(screen, x, y) != c;
    }
    EXPECT_EQ(wrong, 0) << "first row: " << int(at(screen, x0, 0)[0]) << ", "
                        << int(at(screen, x0, 0)[1]) << ", " << int(at(screen, x0, 0)[2]);
}

TEST(PictureFit, EachFitPlacesThePictureAsNamed) {
    // Twice as wide as the screen: cover keeps the middle half at its size.
    png::Image wide = picture(1280, 480, [](uint32_t x, uint32_t) {
        return x < 320 ? GREEN : x < 960 ? RED : BLUE;
    });
    png::Image covered = fitToScreen(wide, Fit::cover, SLATE);
    ASSERT_EQ(covered.width, static_cast<uint32_t>(SCREEN_WIDTH));
    ASSERT_EQ(covered.height, static_cast<uint32_t>(SCREEN_HEIGHT));
    expectColumns(covered, 4, SCREEN_WIDTH - 4, RED, "cover");

    // Half as wide as the screen, of its height: contain centres it at its
    // size between bars of the background.
    png::Image narrow = picture(320, 480, [](uint32_t, uint32_t) { return WHITE; });
    png::Image contained = fitToScreen(narrow, Fit::contain, SLATE);
    expectColumns(contained, 0, 160, SLATE_PIXEL, "left bar");
    expectColumns(contained, 162, 478, WHITE, "picture");
    expectColumns(contained, 480, SCREEN_WIDTH, SLATE_PIXEL, "right bar");

    // Contain of a wide picture: bars above and below instead.
    png::Image letterbox = fitToScreen(wide, Fit::contain, SLATE);
    EXPECT_EQ(at(letterbox, 320, 10), SLATE_PIXEL);
    EXPECT_EQ(at(letterbox, 320, 240), RED);
    EXPECT_EQ(at(letterbox, 40, 240), GREEN);
    EXPECT_EQ(at(letterbox, 320, 470), SLATE_PIXEL);

    // Stretch of a tenth of the screen: every band ten times as wide, whatever
    // the shape.
    png::Image small = picture(64, 24, [](uint32_t x, uint32_t) { return x < 32 ? BLACK : WHITE; });
    png::Image stretched = fitToScreen(small, Fit::stretch, SLATE);
    expectColumns(stretched, 0, 300, BLACK, "stretch, left");
    expectColumns(stretched, 340, SCREEN_WIDTH, WHITE, "stretch, right");
}

// Shrinking averages what each screen pixel covers: a checkerboard of single
// pixels at half size is an even grey, not black or white (which a nearest
// pick would give).
TEST(PictureFit, ShrinkingAveragesInsteadOfPicking) {
    png::Image fine =
        picture(1280, 960, [](uint32_t x, uint32_t y) { return (x + y) % 2 ? WHITE : BLACK; });
    png::Image screen = fitToScreen(fine, Fit::stretch, SLATE);
    int outside = 0;
    for (int y = 2; y < SCREEN_HEIGHT - 2; ++y) {
        for (int x = 2; x < SCREEN_WIDTH - 2; ++x) {
            Colour c = at(screen, x, y);
            outside += c[0] < 118 || c[0] > 138 || c[0] != c[1] || c[1] != c[2];
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST(PictureFit, TransparencyIsLaidOverTheBackground) {
    png::Image image = picture(4, 1, [](uint32_t x, uint32_t) -> Colour {
        switch (x) {
            case 0:
                return {0, 255, 0, 0};  // invisible green
            case 1:
                return {255, 0, 0, 128};  // half red
            case 2:
                return {10, 20, 30, 255};  // opaque
            default:
                return {255, 255, 255, 1};
        }
    });
    EXPECT_TRUE(hasTransparency(image));
    compositeOver(image, SLATE);
    EXPECT_FALSE(hasTransparency(image));
    EXPECT_EQ(at(image, 0, 0), SLATE_PIXEL);
    // Rounded: (255 * 128 + 32 * 127) / 255 is 144.4.
    EXPECT_EQ(at(image, 1, 0), (Colour{144, 24, 32, 255}));
    EXPECT_EQ(at(image, 2, 0), (Colour{10, 20, 30, 255}));
    EXPECT_EQ(at(image, 3, 0), (Colour{33, 49, 65, 255}));

    // An indexed picture keeps its indices: its palette entries are laid over.
    png::Image indexed;
    indexed.width = 2;
    indexed.height = 1;
    indexed.indexed = true;
    indexed.indices = {1, 0};
    indexed.palette = {{0, 255, 0, 0}, {255, 0, 0, 128}};
    indexed.rgba = {255, 0, 0, 128, 0, 255, 0, 0};
    compositeOver(indexed, SLATE);
    EXPECT_EQ(indexed.indices, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(indexed.palette[0], SLATE_PIXEL);
    EXPECT_EQ(indexed.palette[1], (Colour{144, 24, 32, 255}));
}

// Through a build: a see-through picture of another size shows the page's
// background, and the build says so once, in a note with the picture's line.
TEST(PictureFit, ABuildFitsAndLaysTransparencyOverTheBackgroundWithANote) {
    test::ScratchFolder dir;
    test::writeAsciiFont(dir.path());
    png::Image clear = picture(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 3, [](uint32_t, uint32_t) {
        return Colour{0, 255, 0, 0};
    });
    std::vector<uint8_t> bytes = png::encodeRgba(clear.width, clear.height, clear.rgba, "clear");
    dir.write("clear.png", std::string(bytes.begin(), bytes.end()));
    dir.write("book.toml",
              "[book]\nfont = \"test.psfu\"\nfit = \"stretch\"\n[[page]]\nid = \"a\"\n"
              "picture = \"clear.png\"\nbackground = \"#ff0000\"\n");
    std::vector<std::string> notes;
    BuildOptions options;
    options.note = [&](const std::string& note) { notes.push_back(note); };
    book::Book made = buildBook(readManifest(dir.file("book.toml")), options);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(dir.file("book.toml") + ":6: ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("transparent pixels; they show the background #ff0000"),
              std::string::npos)
        << notes[0];
    const book::Page& page = made.pages[0];
    int notRed = 0;
    for (uint8_t index : page.picture) {
        // The palette is 6-bit blue, green, red.
        notRed += page.palette[index * 3] != 0 || page.palette[index * 3 + 1] != 0 ||
                  page.palette[index * 3 + 2] != 63;
    }
    EXPECT_EQ(notRed, 0);
}

// The reader takes bytes in memory as a file, and refuses a header that asks
// for more pixels than any use allows before it takes memory for them.
TEST(PngReading, TakesBytesInMemoryAndRefusesAHugeHeaderUndecoded) {
    png::Image small = picture(3, 2, [](uint32_t x, uint32_t y) -> Colour {
        return {static_cast<uint8_t>(x * 80), static_cast<uint8_t>(y * 90), 7, 255};
    });
    std::vector<uint8_t> bytes = png::encodeRgba(3, 2, small.rgba, "small");
    png::Image decoded = png::decode(bytes, "small");
    EXPECT_EQ(decoded.width, 3u);
    EXPECT_EQ(decoded.height, 2u);
    EXPECT_EQ(decoded.rgba, small.rgba);

    std::vector<uint32_t> seen;
    png::SizeCheck note = [&](uint32_t w, uint32_t h) { seen = {w, h}; };
    std::string huge = test::pngHeaderOnly(20000, 20000);
    try {
        png::decode(std::span(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()), "huge",
                    note);
        ADD_FAILURE() << "decoded";
    } catch (const png::Error& e) {
        EXPECT_NE(std::string(e.what()).find("huge: the picture is 20000 x 20000, more than"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{20000, 20000}));
    // Cut short, or not a PNG at all: an error, never a crash.
    for (size_t keep : {size_t{0}, size_t{8}, size_t{20}, bytes.size() - 3}) {
        SCOPED_TRACE(keep);
        EXPECT_THROW(png::decode(std::span(bytes.data(), keep), "cut"), png::Error);
    }
}

}  // namespace
}  // namespace pack
