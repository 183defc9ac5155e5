/*
 * Builds a whole book from a manifest and turns what goes wrong with its inputs into errors that
 * name the manifest line. buildBook numbers the pages by id and reads the font, then fills one
 * book::Page for each manifest page: first text and hotspots, later picture, palette and shade
 * tables. One TextEncoder sees the text and labels of the whole book before it is asked for the
 * book's font. Pictures are made by worker threads that share a page counter and a memory budget,
 * while the calling thread reports the pages in order and rethrows the first failure.
 */
#include "tools/pack/build/book_builder.h"
#include "tools/pack/counted.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "tools/input/input_file.h"
#include "tools/input/quoted.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/default_resources.h"
#include "tools/pack/build/page_picture.h"
#include "tools/pack/build/picture_cache.h"
#include "tools/pack/build/picture_fit.h"
#include "tools/pack/build/psf_font.h"
#include "tools/pack/build/shade_tables.h"
#include "tools/pack/build/text_encoder.h"
#include "tools/pack/build/usable_cores.h"
#include "tools/picture/picture_file.h"

namespace pack {
namespace {

// The kind an area gets when the manifest gives it none.
constexpr int INVISIBLE_KIND = 1;
constexpr int BUTTON_HEIGHT = 16;
constexpr int LOWEST_BUTTON_TOP = SCREEN_HEIGHT - BUTTON_HEIGHT;

// Two cells more than the label has characters: a label of 4 gives 8 * (4 + 2) = 48 pixels.
int buttonWidth(size_t labelLength) {
    return CELL_WIDTH * (static_cast<int>(labelLength) + 2);
}

// Takes 64 bits so that a manifest number is tested before it is narrowed to a hotspot's int16_t
// corner.
bool fitsInt16(int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

std::string pageName(const ManifestPage& page) {
    return "page " + input::quoted(page.id.value, '\'');
}

// "the ids are 'cover', 'next'", in page order.
std::string pageIdsOf(const Manifest& m) {
    std::string ids = m.pages.size() == 1 ? "the one id is " : "the ids are ";
    for (size_t k = 0; k < m.pages.size(); ++k) {
        if (k > 0)
            ids += ", ";
        ids += input::quoted(m.pages[k].id.value, '\'');
    }
    return ids;
}

// Maps each id to the page's position in the manifest, counted from 0, which is the number a
// hotspot's target holds. Makes sure there is at least one page, at most MAX_PAGES, and that no id
// is empty or used twice; makePictures relies on there being a page.
std::map<std::string, int> pageNumbers(const Manifest& m) {
    if (m.pages.empty()) {
        throw BuildError(m.path + ": the book has no pages (add [[page]] tables)");
    }
    if (m.pages.size() > static_cast<size_t>(MAX_PAGES)) {
        // Pages count from 0, so the element at MAX_PAGES is the first one too many, and its line
        // is the one to name.
        throw errorAt(m.path, m.pages[MAX_PAGES].line,
                      "page " + std::to_string(MAX_PAGES) + " is one too many: a book holds " +
                          std::to_string(MAX_PAGES) + " pages, 0 to " +
                          std::to_string(MAX_PAGES - 1));
    }
    std::map<std::string, int> numbers;
    for (size_t k = 0; k < m.pages.size(); ++k) {
        const Located& id = m.pages[k].id;
        if (id.value.empty())
            throw errorAt(m.path, id.line, "a page id must not be empty");
        // emplace leaves an existing entry alone and returns it, so on a duplicate at->second is
        // still the earlier page, whose number and line go into the message.
        auto [at, added] = numbers.emplace(id.value, static_cast<int>(k));
        if (!added) {
            throw errorAt(m.path, id.line,
                          "the page id " + input::quoted(id.value, '\'') +
                              " is taken already (by page " + std::to_string(at->second) +
                              ", line " + std::to_string(m.pages[at->second].id.line) + ")");
        }
    }
    return numbers;
}

// check is told the header's size before the pixels are decoded, and throws
// BuildError (without the line) to refuse it.
png::Image readPicture(const Manifest& m, const Located& where, const char* what,
                       const png::SizeCheck& check) {
    try {
        return picture::read(m.resolve(where.value), check);
    } catch (const picture::Error& e) {
        // A reader's error says only what is wrong with the file, so it gets the name of the
        // picture's role. The BuildError caught next comes from check, is a full sentence already,
        // and only gains the line.
        throw errorAt(m.path, where.line, std::string("cannot read the ") + what + ": " + e.what());
    } catch (const BuildError& e) {
        throw errorAt(m.path, where.line, e.what());
    }
}

// A picture that must be of one size: "PATH: the pointer image must be 16 x
// 19, not 20000 x 20000".
png::SizeCheck sizeMustBe(const std::string& path, const std::string& what, uint32_t width,
                          uint32_t height) {
    // Captured by copy: the returned check runs after this function has ended and its parameters
    // are gone.
    return [=](uint32_t w, uint32_t h) {
        if (w != width || h != height) {
            throw BuildError(path + ": " + what + " must be " + std::to_string(width) + " x " +
                             std::to_string(height) + ", not " + std::to_string(w) + " x " +
                             std::to_string(h));
        }
    };
}

std::string colourName(Rgb8 c) {
    // Room for '#', six hex digits and the closing zero: 255, 128, 0 becomes "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// An exact book's font is the PSF font's first glyphs, all of them.
void checkGlyphCount(const Manifest& m, const PsfFont& font, const std::string& name) {
    if (!m.exact || font.glyphs.size() >= static_cast<size_t>(GLYPH_COUNT))
        return;
    throw BuildError(name + ": the font has " + std::to_string(font.glyphs.size()) +
                     " glyphs; with exact = true it must hold at least " +
                     std::to_string(GLYPH_COUNT));
}

// Sets name to the path of the font before reading it, for the errors here and for the encoder
// that buildBook makes afterwards. Errors about the default font carry no manifest line, since the
// manifest has none that names it.
PsfFont readFont(const Manifest& m, const BuildOptions& options, std::string& name) {
    if (!m.font) {
        name = options.defaultFont;
        if (!std::filesystem::exists(name)) {
            throw BuildError(name +
                             ": the default font is missing (install the package "
                             "console-setup-linux, or name a font in [book])");
        }
        PsfFont font = readPsfFont(name);
        checkGlyphCount(m, font, name);
        return font;
    }
    name = m.resolve(m.font->value);
    try {
        PsfFont font = readPsfFont(name);
        checkGlyphCount(m, font, name);
        return font;
    } catch (const BuildError& e) {
        throw errorAt(m.path, m.font->line, e.what());
    }
}

// The viewer draws a label on the 8 x 16 text grid, whatever the button's
// own position: off the grid, the label and its button part.
void warnOffGrid(const Manifest& m, const ManifestHotspot& h, const BuildOptions& options) {
    int64_t x1 = h.at[0], y1 = h.at[1];
    if (!options.warn || (x1 % CELL_WIDTH == 0 && y1 % GLYPH_HEIGHT == 0))
        return;
    // A button at (21, 40) has its label drawn at (16, 32): 21 % 8 = 5 pixels to the left and 40 %
    // 16 = 8 above. makeHotspot calls this only after its screen check, so neither remainder is
    // negative.
    options.warn(m.path + ":" + std::to_string(h.atLine) + ": the label of the button at (" +
                 std::to_string(x1) + ", " + std::to_string(y1) + ") is drawn " +
                 counted(x1 % CELL_WIDTH, "pixel") + " left of and " +
                 counted(y1 % GLYPH_HEIGHT, "pixel") +
                 " above the button, on the text grid; x a multiple of 8 and y of 16 put it on "
                 "the button");
}

// Makes one button or area into its book entry. The target is looked up by id, so a link may point
// forward, back or to its own page. A button's rect follows from its corner and encoded label; a
// rect given in the manifest replaces it.
book::HotspotEntry makeHotspot(const Manifest& m, const ManifestHotspot& h,
                               const std::map<std::string, int>& numbers, TextEncoder& encoder,
                               const BuildOptions& options) {
    book::HotspotEntry entry;
    auto target = numbers.find(h.to.value);
    if (target == numbers.end()) {
        throw errorAt(
            m.path, h.to.line,
            "no page has the id " + input::quoted(h.to.value, '\'') + "; " + pageIdsOf(m));
    }
    entry.target = static_cast<int16_t>(target->second);
    std::array<int64_t, 4> rect{};
    if (h.button) {
        entry.kind = BUTTON_KIND;
        try {
            entry.label = encoder.encodeLabel(h.label);
        } catch (const TextError& e) {
            throw errorAt(m.path, h.labelLine, e.what());
        }
        int64_t x1 = h.at[0], y1 = h.at[1];
        // Measured on the encoded label, not on the manifest's string, whose length in bytes may
        // differ from the number of characters drawn.
        int width = buttonWidth(entry.label.size());
        // Must come before the place is checked: past this point SCREEN_WIDTH - width is not
        // negative, so at least x = 0 is allowed.
        if (width > SCREEN_WIDTH) {
            throw errorAt(m.path, h.labelLine,
                          "the label is too long for the screen: with its " +
                              std::to_string(entry.label.size()) + " characters the button is " +
                              std::to_string(width) + " pixels wide, and the screen " +
                              std::to_string(SCREEN_WIDTH) + "; a label holds at most " +
                              std::to_string(MAX_LABEL_ON_SCREEN) + " characters");
        }
        // Compared, never added to: x1 and y1 may be any 64-bit number.
        if (x1 < 0 || x1 > SCREEN_WIDTH - width || y1 < 0 || y1 > LOWEST_BUTTON_TOP) {
            throw errorAt(m.path, h.atLine,
                          "the button at (" + std::to_string(x1) + ", " + std::to_string(y1) +
                              ") leaves the screen: with its label it is " + std::to_string(width) +
                              " x " + std::to_string(BUTTON_HEIGHT) + ", so x must lie from 0 to " +
                              std::to_string(SCREEN_WIDTH - width) + " and y from 0 to " +
                              std::to_string(LOWEST_BUTTON_TOP));
        }
        // The sums cannot overflow here, since the check above has bounded x1 by SCREEN_WIDTH -
        // width and y1 by LOWEST_BUTTON_TOP.
        rect = {x1, y1, x1 + width, y1 + BUTTON_HEIGHT};
        warnOffGrid(m, h, options);
    } else {
        entry.kind = h.kind.value_or(INVISIBLE_KIND);
    }
    if (h.rect) {
        rect = *h.rect;
        // The range is checked before the numbers are used further, as the casts to int16_t below
        // would change a larger one without a word. A rect may reach beyond the screen; only its
        // range and its having a point inside are checked.
        if (!std::all_of(rect.begin(), rect.end(), fitsInt16)) {
            throw errorAt(m.path, h.rectLine, "a rect's numbers must lie from -32768 to 32767");
        }
        // The edges themselves do not count: from x1 = 10, an x2 of 11 leaves nothing between them
        // and is refused, while 12 leaves the column 11.
        if (!book::holdsAPoint(rect[0], rect[1], rect[2], rect[3])) {
            throw errorAt(m.path, h.rectLine,
                          "the rect [x1, y1, x2, y2] holds no point: x2 must exceed x1 + 1 and "
                          "y2 must exceed y1 + 1");
        }
    }
    entry.x1 = static_cast<int16_t>(rect[0]);
    entry.y1 = static_cast<int16_t>(rect[1]);
    entry.x2 = static_cast<int16_t>(rect[2]);
    entry.y2 = static_cast<int16_t>(rect[3]);
    return entry;
}

// Fills each page's text and hotspots, in manifest order, on the calling thread. out.pages must
// already have one element for each manifest page. A page with neither text nor text_bytes, or
// with an empty text, keeps the text it was constructed with.
void makeWords(const Manifest& m, const std::map<std::string, int>& numbers, TextEncoder& encoder,
               const BuildOptions& options, book::Book& out) {
    for (size_t k = 0; k < m.pages.size(); ++k) {
        const ManifestPage& page = m.pages[k];
        book::Page& made = out.pages[k];
        // Tested first, so text_bytes wins where a page has both. The bytes are copied as they are
        // and never pass through the encoder.
        if (page.textBytes) {
            if (!m.exact) {
                throw errorAt(m.path, page.textBytesLine,
                              "'text_bytes' needs exact = true in [book]: its bytes are glyph "
                              "numbers of the font as it stands");
            }
            made.text = *page.textBytes;
        } else if (page.text && !page.text->empty()) {
            TextWarning warn;
            if (options.warn) {
                warn = [&](const TextError& w) {
                    options.warn(m.path + ":" + std::to_string(page.textFirstLine + w.line) + ": " +
                                 w.what());
                };
            }
            try {
                made.text = encoder.encodeText(*page.text, warn);
            } catch (const TextError& e) {
                throw errorAt(m.path, page.textFirstLine + e.line, e.what());
            }
        }
        // Checked before the first hotspot is made. The element at MAX_HOTSPOTS is the first one
        // over the limit, which is the line an author has to look at.
        if (page.hotspots.size() > static_cast<size_t>(MAX_HOTSPOTS)) {
            throw errorAt(m.path, page.hotspots[MAX_HOTSPOTS].line,
                          pageName(page) + " has more than " + std::to_string(MAX_HOTSPOTS) +
                              " hotspots (buttons and areas together)");
        }
        for (const ManifestHotspot& h : page.hotspots) {
            made.hotspots.push_back(makeHotspot(m, h, numbers, encoder, options));
        }
    }
}

// The memory the pictures being made may hold together. Pictures decode on
// every core at once; a few large photographs to fit would otherwise take
// gigabytes between them.
class PictureMemory {
  public:
    // What a picture of this many pixels holds while it is made, at most: its
    // RGBA and a second copy (turned upright, or premultiplied for the
    // scaler), or while a progressive JPEG decodes, its RGBA and up to 6
    // bytes of coefficients a pixel; and the screen.
    static uint64_t forPixels(uint64_t pixels) { return pixels * 10 + PICTURE_SIZE * 8; }

    // Waits until bytes fit beside what others hold; a picture larger than
    // the whole budget waits until it is alone.
    void take(uint64_t bytes) {
        std::unique_lock lock(mutex_);
        // Without the test for 0, a picture larger than BUDGET would wait forever. At 10 bytes a
        // pixel, a 4000 x 3000 picture takes 120,000,000 bytes and the screen's share, against a
        // budget of 1,073,741,824.
        freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= BUDGET; });
        held_ += bytes;
    }
    void give(uint64_t bytes) {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
        // Wakes every waiter, because each waits for a different amount: a single one woken might
        // still not fit while a smaller picture would.
        freed_.notify_all();
    }

  private:
    static constexpr uint64_t BUDGET = uint64_t{1} << 30;
    std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t held_ = 0;
};

// Gives back what a picture took when it is done, however it ends.
class PictureMemoryHeld {
  public:
    explicit PictureMemoryHeld(PictureMemory& memory) : memory_(memory) {}
    ~PictureMemoryHeld() {
        // Stays 0 when the picture was refused or failed before its size was known, and then there
        // is nothing to give back.
        if (bytes_ > 0)
            memory_.give(bytes_);
    }
    PictureMemoryHeld(const PictureMemoryHeld&) = delete;
    PictureMemoryHeld& operator=(const PictureMemoryHeld&) = delete;
    // For one call per object: a second would overwrite bytes_, and the first amount would stay
    // held. bytes_ is set only once the budget has granted the amount.
    void take(uint64_t bytes) {
        memory_.take(bytes);
        bytes_ = bytes;
    }

  private:
    PictureMemory& memory_;
    uint64_t bytes_ = 0;
};

// The page's picture file made into its pixels and palette.
ConvertedPicture convertPicture(const Manifest& m, const ManifestPage& page,
                                std::span<const uint8_t> file, const ConversionSettings& settings,
                                PictureMemory& memory) {
    // Declared before the image, so destroyed after it: the pixels are freed before their bytes go
    // back to the budget, also when an exception leaves this function.
    PictureMemoryHeld held(memory);
    const std::string path = m.resolve(page.picture.value);
    const Fit fit = settings.fit;
    // Runs once the header has given the size. The refusals come first and the wait for memory
    // last, so a picture that will be refused neither waits nor takes from the budget.
    png::SizeCheck check = [&](uint32_t w, uint32_t h) {
        if (fit == Fit::exact && (w != SCREEN_WIDTH || h != SCREEN_HEIGHT)) {
            throw BuildError(path + ": the picture is " + std::to_string(w) + " x " +
                             std::to_string(h) + "; a page is " + std::to_string(SCREEN_WIDTH) +
                             " x " + std::to_string(SCREEN_HEIGHT) +
                             (m.exact ? " (with exact = true pictures are taken as they stand)"
                                      : " (or set 'fit' to \"cover\", \"contain\" or "
                                        "\"stretch\" to scale it)"));
        }
        // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass.
        if (static_cast<uint64_t>(w) * h > MAX_FITTED_PIXELS) {
            throw BuildError(path + ": the picture is " + std::to_string(w) + " x " +
                             std::to_string(h) + ", " + std::to_string(uint64_t{w} * h) +
                             " pixels; a page's picture may have at most " +
                             std::to_string(MAX_FITTED_PIXELS) + " before it is fitted");
        }
        held.take(PictureMemory::forPixels(uint64_t{w} * h));
    };
    png::Image image;
    try {
        image = picture::decode(file, path, check);
    } catch (const picture::Error& e) {
        throw errorAt(m.path, page.picture.line,
                      std::string("cannot read the picture: ") + e.what());
    } catch (const BuildError& e) {
        throw errorAt(m.path, page.picture.line, e.what());
    }
    ConvertedPicture converted;
    // Asked before compositeOver changes the image, and kept with the result, so that makePicture
    // can write its note for a picture from the cache too.
    converted.transparent = hasTransparency(image);
    if (converted.transparent)
        compositeOver(image, settings.background);
    // Runs after the compositing, so the scaler gets a picture already laid over its background.
    // With Fit::exact the size check has refused any other size, and nothing is scaled.
    if (image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT)
        image = fitToScreen(image, fit, settings.background);
    try {
        converted.picture =
            m.exact ? exactPagePicture(image) : makePagePicture(image, settings.dither);
    } catch (const BuildError& e) {
        throw errorAt(m.path, page.picture.line, path + ": " + e.what());
    }
    return converted;
}

// Returns what the page's note says, if anything.
std::string makePicture(const Manifest& m, const ManifestPage& page, const BuildOptions& options,
                        PictureMemory& memory, book::Page& made) {
    const std::string path = m.resolve(page.picture.value);
    // An exact book overrides the page's own fit; otherwise the page's fit and background come
    // before the book's. The same settings go into the cache key and the conversion, so a changed
    // setting is looked up under its own key.
    const ConversionSettings settings{m.exact ? Fit::exact : page.fit.value_or(m.fit),
                                      page.background.value_or(m.background), options.dither,
                                      m.exact};
    std::optional<ConvertedPicture> converted;
    if (options.cache) {
        // No key means no lookup; the picture is then read and converted below, where a file that
        // cannot be read is reported with its line.
        if (std::optional<CacheKey> key = PictureCache::keyForFile(path, settings))
            converted = options.cache->find(*key);
    }
    if (!converted) {
        // Read again whole, and the key taken from what is decoded: the file
        // may have changed since it was looked up.
        std::vector<uint8_t> file;
        try {
            file = input::readFile(path, picture::MAX_FILE_BYTES, "a picture");
        } catch (const input::Error& e) {
            throw errorAt(m.path, page.picture.line,
                          std::string("cannot read the picture: ") + e.what());
        }
        // Throws on failure, so only a finished conversion reaches the cache.
        converted = convertPicture(m, page, file, settings, memory);
        if (options.cache)
            options.cache->keep(PictureCache::keyFor(file, settings), *converted);
    }
    std::string note;
    if (converted->transparent) {
        note = path + ": the picture has transparent pixels; they show the background " +
               colourName(settings.background) + " (the viewer has no transparency)";
    }
    // The pixels can be moved out because the cache was given its picture above. The palette is
    // not moved: makeShadeTables still needs it as it was before dacPalette.
    PagePicture& picture = converted->picture;
    made.picture = std::move(picture.pixels);
    made.palette = dacPalette(picture.palette);
    if (!page.shadeTables) {
        made.shadeTables = makeShadeTables(picture.palette);
        return note;
    }
    // Tables from the manifest replace the computed ones. Their picture is 256 wide with as many
    // rows as SHADE_TABLES_SIZE holds runs of 256, and it is refused by size before it is decoded.
    const std::string tablesPath = m.resolve(page.shadeTables->value);
    png::Image tables =
        readPicture(m, *page.shadeTables, "shade tables",
                    sizeMustBe(tablesPath, "the shade tables", 256, SHADE_TABLES_SIZE / 256));
    try {
        made.shadeTables = shadeTablesFromPicture(tables, tablesPath);
    } catch (const BuildError& e) {
        throw errorAt(m.path, page.shadeTables->line, e.what());
    }
    return note;
}

// Pictures are the slow part, and independent: they are made on every core,
// while this thread reports each page in order as it is ready. The first
// page in order that fails is the error reported.
void makePictures(const Manifest& m, const BuildOptions& options, book::Book& out) {
    // At least 1, as pageNumbers has refused an empty book; std::clamp below needs its upper bound
    // not to lie under 1.
    size_t count = m.pages.size();
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::string> notes(count);
    // Read and written only under mutex: vector<bool> packs its elements into shared words, so
    // even workers on different pages would clash without it.
    std::vector<bool> finished(count, false);
    std::mutex mutex;
    std::condition_variable ready;
    PictureMemory memory;
    size_t next = 0;
    auto work = [&] {
        for (;;) {
            size_t k;
            {
                std::lock_guard lock(mutex);
                if (next == count)
                    return;
                // Each number is handed out once, so a worker alone writes notes[k] and
                // out.pages[k] and needs no lock for them while it makes the picture.
                k = next++;
            }
            std::exception_ptr failure;
            try {
                notes[k] = makePicture(m, m.pages[k], options, memory, out.pages[k]);
            } catch (...) {
                // An exception that left a thread's function would end the program, so it is
                // stored for the calling thread to rethrow.
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            failures[k] = failure;
            finished[k] = true;
            ready.notify_all();
        }
    };
    // Never more threads than pages, and at least one: 8 cores and 3 pages give 3 workers.
    size_t workers = std::clamp<size_t>(usableCores(), 1, count);
    // Declared after all that the workers use, so it is destroyed first: should a callback below
    // throw, the threads are joined while the mutex, budget and vectors still exist.
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < workers; ++i)
        threads.emplace_back(work);

    std::exception_ptr first;
    // Goes on to the last page even after a failure. If page 2 fails before page 1 does, the error
    // is still page 1's; page 0 is reported and the later ones are not.
    for (size_t k = 0; k < count; ++k) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return finished[k]; });
        if (failures[k] && !first)
            first = failures[k];
        // The callbacks run unlocked, so a slow one does not hold up the workers. notes[k] may be
        // read without the lock, since its worker was done with it before setting finished[k].
        lock.unlock();
        if (!first && !notes[k].empty() && options.note)
            options.note(m.path + ":" + std::to_string(m.pages[k].picture.line) + ": " + notes[k]);
        if (!first && options.pageDone)
            options.pageDone(static_cast<int>(k), m.pages[k].id.value);
    }
    // Joins the workers before the cache is told that the build is over. That call is made for a
    // failed build too, whose other pages may have kept their pictures.
    threads.clear();
    if (options.cache)
        options.cache->finishBuild();
    if (first)
        std::rethrow_exception(first);
}

// Starts from the built-in button pieces and pointers and replaces those the manifest names. The
// pictures must have the exact size, as nothing here is scaled.
void makeResources(const Manifest& m, book::Book& out) {
    out.buttonPieces = defaultButtonPieces();
    if (m.buttons) {
        png::Image image =
            readPicture(m, *m.buttons, "button pieces",
                        sizeMustBe(m.resolve(m.buttons->value), "the button pieces",
                                   BUTTON_PIECES_PICTURE_WIDTH, BUTTON_PIECES_PICTURE_HEIGHT));
        try {
            out.buttonPieces = buttonPiecesFromPicture(image, m.resolve(m.buttons->value));
        } catch (const BuildError& e) {
            throw errorAt(m.path, m.buttons->line, e.what());
        }
    }
    // Used for both pointers: gives the fallback when the manifest names no picture. An exact book
    // takes the picture's indices, any other goes through cursorFromPicture.
    auto pointer = [&](const std::optional<Located>& where, CursorImage fallback) {
        if (!where)
            return fallback;
        png::Image image = readPicture(m, *where, "pointer image",
                                       sizeMustBe(m.resolve(where->value), "a pointer image",
                                                  CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT));
        try {
            return m.exact ? cursorFromIndices(image, m.resolve(where->value))
                           : cursorFromPicture(image, m.resolve(where->value));
        } catch (const BuildError& e) {
            throw errorAt(m.path, where->line, e.what());
        }
    };
    out.cursorImages =
        cursorBlock(pointer(m.cursor, defaultArrow()), pointer(m.hand, defaultHand()));
}

}  // namespace

// The order matters: hotspots need the page numbers, and the encoder needs the font and its name.
// Words and resources go before the pictures, so a mistake in them is reported without waiting for
// the slow part.
book::Book buildBook(const Manifest& m, const BuildOptions& options) {
    std::map<std::string, int> numbers = pageNumbers(m);
    std::string fontName;
    PsfFont font = readFont(m, options, fontName);
    TextEncoder encoder(font, fontName, m.exact ? GlyphNumbers::fonts : GlyphNumbers::chosen);
    book::Book out;
    // Sized once, before the workers start: they hold references to its elements, which a later
    // growth would move.
    out.pages.resize(m.pages.size());
    makeWords(m, numbers, encoder, options, out);
    makeResources(m, out);
    makePictures(m, options, out);
    // Taken only after makeWords has passed the book's texts and labels through the encoder.
    out.font = encoder.bookFont();
    return out;
}

}  // namespace pack
