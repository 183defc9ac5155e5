// Converted pictures kept across builds: a rebuild takes what did not change
// and makes the very bytes of a build from nothing; any setting that shapes
// a picture is part of its key; damaged entries are made afresh; the folder
// stays within its bound.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/picture_cache.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// A photograph-like JPEG of 800 x 600 (fitted when built).
std::vector<uint8_t> jpegPhoto(uint32_t seed) {
    const uint32_t width = 800, height = 600;
    std::vector<uint8_t> rgb(width * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(y * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / width + seed * 40);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>((x ^ y) + seed);
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, rgb.data(), static_cast<int>(width), 0, static_cast<int>(height),
                          TJPF_RGB, &out, &size, TJSAMP_420, 85, 0),
              0);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

class PictureCaching : public testing::Test {
  protected:
    void SetUp() override {
        test::writeAsciiFont(dir_.path());
        png::writeRgb(dir_.file("a.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(1));
        png::writeRgb(dir_.file("b.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(2));
        for (uint32_t k : {1u, 2u}) {
            std::vector<uint8_t> jpeg = jpegPhoto(k);
            // A JPEG under a PNG's name: the bytes tell.
            std::ofstream(dir_.file("photo" + std::to_string(k) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()),
                       static_cast<std::streamsize>(jpeg.size()));
        }
        writeBook("Hello", "");
    }

    void writeBook(const std::string& text, const std::string& lastPage) {
        std::string manifest = "[book]\nfont = \"test.psfu\"\nfit = \"cover\"\n";
        const char* pictures[] = {"a.png", "photo1.png", "b.png", "photo2.png"};
        for (int k = 0; k < 4; ++k) {
            manifest += "[[page]]\nid = \"p" + std::to_string(k) + "\"\npicture = \"" +
                        pictures[k] + "\"\ntext = \"" + text + "\"\n";
        }
        dir_.write("book.toml", manifest + lastPage);
    }

    std::vector<uint8_t> build(PictureCache* cache, BuildOptions options = {}) {
        options.cache = cache;
        return book::serialize(buildBook(readManifest(dir_.file("book.toml")), options));
    }

    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(cacheFolder_))
            found.push_back(entry.path());
        return found;
    }

    test::ScratchFolder dir_;
    test::ScratchFolder cacheDir_;
    std::string cacheFolder_ = cacheDir_.file("folio/pictures");
};

TEST_F(PictureCaching, ARebuildTakesKeptPicturesAndMakesTheBytesOfAColdBuild) {
    {
        PictureCache cache(cacheFolder_);
        const std::vector<uint8_t> cold = build(nullptr);
        EXPECT_EQ(build(&cache), cold);
        EXPECT_EQ(cache.lastBuild().found, 0);
        EXPECT_EQ(cache.lastBuild().kept, 4);
        EXPECT_EQ(entries().size(), 4u);
        // The same run again (build --watch): from memory.
        EXPECT_EQ(build(&cache), cold);
        EXPECT_EQ(cache.lastBuild().found, 4);
        EXPECT_EQ(cache.lastBuild().kept, 0);
    }
    // A text edit, in a later run: every picture from the folder, the bytes
    // those of a build from nothing.
    writeBook("Hello again", "");
    PictureCache later(cacheFolder_);
    EXPECT_EQ(build(&later), build(nullptr));
    EXPECT_EQ(later.lastBuild().found, 4);
    EXPECT_EQ(later.lastBuild().kept, 0);
    // One picture changed: only it is converted.
    png::writeRgb(dir_.file("b.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(3));
    EXPECT_EQ(build(&later), build(nullptr));
    EXPECT_EQ(later.lastBuild().found, 3);
    EXPECT_EQ(later.lastBuild().kept, 1);
}

TEST_F(PictureCaching, EverySettingThatShapesAPictureIsPartOfItsKey) {
    PictureCache cache(cacheFolder_);
    build(&cache);
    struct Case {
        const char* name;
        std::string lastPage;  // appended to the manifest: a page of its own
        bool dither;
        int found;  // of the pages
    };
    const std::string fifth = "[[page]]\nid = \"p4\"\npicture = \"photo1.png\"\n";
    const Case cases[] = {
        {"the same settings", fifth, true, 5},
        {"another fit", fifth + "fit = \"contain\"\n", true, 4},
        {"another background", fifth + "fit = \"contain\"\nbackground = \"#102030\"\n", true, 4},
        // Without the fifth page, whose picture is page 1's: a build on one
        // core converts page 1 first and then finds it for page 4.
        {"no dithering", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBook("Hello", c.lastPage);
        BuildOptions options;
        options.dither = c.dither;
        PictureCache fresh(cacheFolder_);  // from the folder, not from memory
        EXPECT_EQ(build(&fresh, options), build(nullptr, options));
        EXPECT_EQ(fresh.lastBuild().found, c.found);
    }
}

TEST_F(PictureCaching, DamagedOrForeignEntriesAreMadeAfresh) {
    const std::vector<uint8_t> cold = build(nullptr);
    {
        PictureCache cache(cacheFolder_);
        build(&cache);
    }
    std::vector<fs::path> kept = entries();
    ASSERT_EQ(kept.size(), 4u);
    // One byte changed, cut short, emptied, another entry's bytes.
    {
        std::fstream f(kept[0], std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(5000);
        f.put('\x55');
    }
    fs::resize_file(kept[1], fs::file_size(kept[1]) - 1);
    fs::resize_file(kept[2], 0);
    fs::copy_file(kept[0], kept[3], fs::copy_options::overwrite_existing);
    fs::create_directory(cacheDir_.file("folio/pictures/unrelated"));
    PictureCache cache(cacheFolder_);
    EXPECT_EQ(build(&cache), cold);
    EXPECT_EQ(cache.lastBuild().found, 0);
    EXPECT_EQ(cache.lastBuild().kept, 4);
    PictureCache again(cacheFolder_);
    EXPECT_EQ(build(&again), cold);
    EXPECT_EQ(again.lastBuild().found, 4);
}

TEST_F(PictureCaching, TheFolderStaysWithinItsBoundAndAnUnwritableOneOnlySlows) {
    const std::vector<uint8_t> cold = build(nullptr);
    {
        PictureCache cache(cacheFolder_);
        build(&cache);
    }
    const uintmax_t entryBytes = fs::file_size(entries()[0]);
    cacheDir_.write("folio/pictures/notes.txt", "not ours");
    PictureCache bounded(cacheFolder_, 2 * entryBytes);
    writeBook("Changed", "[[page]]\nid = \"p4\"\npicture = \"photo1.png\"\nfit = \"stretch\"\n");
    EXPECT_EQ(build(&bounded), build(nullptr));
    std::vector<fs::path> left = entries();
    EXPECT_EQ(left.size(), 3u);  // two entries, and the file that is not one
    EXPECT_TRUE(fs::exists(cacheDir_.file("folio/pictures/notes.txt")));

    // A file where the folder would be: no cache, the same book.
    cacheDir_.write("blocked", "");
    PictureCache unwritable(cacheDir_.file("blocked/pictures"));
    writeBook("Hello", "");
    EXPECT_EQ(build(&unwritable), cold);
    EXPECT_EQ(build(&unwritable), cold);
    EXPECT_EQ(unwritable.lastBuild().found, 4);  // memory still serves the run
}

TEST(PictureCacheFolder, FollowsTheXdgRules) {
    struct Case {
        const char* cacheHome;  // nullptr: unset
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/x/cache", "/home/u", "/x/cache/folio/pictures"},
        {"relative/cache", "/home/u", "/home/u/.cache/folio/pictures"},  // ignored
        {"", "/home/u", "/home/u/.cache/folio/pictures"},
        {nullptr, "/home/u", "/home/u/.cache/folio/pictures"},
        {nullptr, nullptr, ""},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        c.cacheHome ? setenv("XDG_CACHE_HOME", c.cacheHome, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(PictureCache::userFolder(), c.folder);
    }
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace pack
