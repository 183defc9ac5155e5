/*
 * Keeps converted pictures under a SHA-256 of the program, the settings and the picture file's
 * bytes, first in memory and then as files in a folder. A caller gets a key from keyFor or
 * keyForFile, asks find, and after a miss converts the picture and hands it to keep. Both find and
 * keep mark the key as used; finishBuild closes the round by dropping from memory what was not
 * used and pruning the folder if something was written. The mutex covers the maps, counts and
 * flags, while find and keep do their file work outside it. Trouble with an entry's file counts as
 * a miss and does not stop a build.
 */
#include "tools/pack/build/picture_cache.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/input/input_file.h"
#include "tools/output/output_file.h"
#include "tools/picture/picture_file.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// An entry's file: the mark, the key, whether the picture was see-through,
// the pixels, the palette and its entries in use, then the SHA-256 of all
// that; anything else is a damaged entry.
constexpr char ENTRY_MARK[8] = {'F', 'O', 'L', 'I', 'O', 'P', 'C', '1'};
constexpr const char ENTRY_ENDING[] = ".picture";
constexpr size_t IN_USE_BYTES = 256 / 8;
// All entries have one size, so a cut or grown file shows by its length alone. With 640 x 480
// pixels the body is 8 + 32 + 1 + 307200 + 768 + 32 = 308041 bytes, and the checksum makes it
// 308073. A change of the layout must be made here, in entryBytes and in entryFrom together.
constexpr size_t ENTRY_BODY_BYTES =
    sizeof ENTRY_MARK + sizeof(CacheKey) + 1 + PICTURE_SIZE + 256 * 3 + IN_USE_BYTES;
constexpr size_t ENTRY_BYTES = ENTRY_BODY_BYTES + SHA256_DIGEST_SIZE;

// Bytes added in pieces give the same digest as when added at once, which lets keyForFile agree
// with keyFor.
class Sha256 {
  public:
    Sha256() { sha256_init(&context_); }
    Sha256& add(std::span<const uint8_t> bytes) {
        sha256_update(&context_, bytes.size(), bytes.data());
        return *this;
    }
    Sha256& add(std::string_view text) {
        return add(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // Ends the sum: nettle resets the context here, so a later add would start a new one.
    CacheKey digest() {
        CacheKey out{};
        sha256_digest(&context_, out.size(), out.data());
        return out;
    }

  private:
    sha256_ctx context_;
};

// What tells one build of the program from another: the executable and every
// shared library it has loaded, by place, size and time of last change. A
// rebuilt or upgraded folio-pack, or a new quantizer, is another program.
std::string programIdentity() {
    // The link leads stat to the running executable itself.
    std::vector<std::string> files{"/proc/self/exe"};
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // A mapped file's path starts at the line's first slash; mappings without a file have
        // none. Looking for ".so" anywhere after it also finds versioned names such as libm.so.6.
        size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            files.push_back(line.substr(slash));
    }
    // A library is mapped in several pieces and so is listed several times. Sorting brings the
    // repeats together for unique and makes the order independent of load addresses; the
    // executable stays in front.
    std::sort(files.begin() + 1, files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::string identity;
    for (const std::string& file : files) {
        struct stat status {};
        // A file that cannot be looked up is left out of the identity.
        if (stat(file.c_str(), &status) != 0)
            continue;
        identity += file + ' ' + std::to_string(status.st_dev) + ' ' +
                    std::to_string(status.st_ino) + ' ' + std::to_string(status.st_size) + ' ' +
                    std::to_string(status.st_mtim.tv_sec) + '.' +
                    std::to_string(status.st_mtim.tv_nsec) + '\n';
    }
    return identity;
}

// Worked out once, at the first key, so that all keys of one run share the same identity.
const std::string& thisProgram() {
    static const std::string identity = programIdentity();
    return identity;
}

// Two digits a byte, high half first: 32 bytes give the 64 characters by which prune knows an
// entry's name.
std::string hex(const CacheKey& key) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : key) {
        text += DIGITS[b >> 4];
        text += DIGITS[b & 15];
    }
    return text;
}

std::vector<uint8_t> entryBytes(const CacheKey& key, const ConvertedPicture& converted) {
    std::vector<uint8_t> bytes(std::begin(ENTRY_MARK), std::end(ENTRY_MARK));
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.push_back(converted.transparent ? 1 : 0);
    bytes.insert(bytes.end(), converted.picture.pixels.begin(), converted.picture.pixels.end());
    for (const Rgb8& c : converted.picture.palette.colours)
        bytes.insert(bytes.end(), {c.red, c.green, c.blue});
    // Bit b of byte i stands for palette entry i * 8 + b: entry 228 is bit 4 of byte 28.
    for (size_t i = 0; i < IN_USE_BYTES; ++i) {
        uint8_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits = static_cast<uint8_t>(bits | (converted.picture.palette.inUse[i * 8 + b] << b));
        bytes.push_back(bits);
    }
    // The sum covers everything put in so far, so it must be taken before it is appended itself.
    CacheKey sum = Sha256().add(bytes).digest();
    bytes.insert(bytes.end(), sum.begin(), sum.end());
    return bytes;
}

std::optional<ConvertedPicture> entryFrom(std::span<const uint8_t> bytes, const CacheKey& key) {
    // The length comes first: it keeps all the offsets below within the bytes.
    if (bytes.size() != ENTRY_BYTES ||
        !std::equal(std::begin(ENTRY_MARK), std::end(ENTRY_MARK), bytes.begin())) {
        return std::nullopt;
    }
    const std::span<const uint8_t> body = bytes.first(ENTRY_BODY_BYTES);
    const CacheKey sum = Sha256().add(body).digest();
    if (!std::equal(sum.begin(), sum.end(), bytes.begin() + ENTRY_BODY_BYTES))
        return std::nullopt;
    size_t at = sizeof ENTRY_MARK;
    // An entry that is whole but lies under another key's name is a miss as well.
    if (!std::equal(key.begin(), key.end(), bytes.begin() + static_cast<ptrdiff_t>(at)))
        return std::nullopt;
    at += key.size();
    ConvertedPicture converted;
    converted.transparent = bytes[at++] != 0;
    converted.picture.pixels.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                                    bytes.begin() + static_cast<ptrdiff_t>(at + PICTURE_SIZE));
    at += PICTURE_SIZE;
    for (Rgb8& c : converted.picture.palette.colours) {
        c = {bytes[at], bytes[at + 1], bytes[at + 2]};
        at += 3;
    }
    for (size_t i = 0; i < 256; ++i)
        converted.picture.palette.inUse[i] = (bytes[at + i / 8] >> (i % 8)) & 1;
    return converted;
}

// The folder and the one above it (folio's own) for the user alone, as the
// XDG rules ask of a cache; the cache home itself as the system makes it.
void makeFolder(const std::string& folder) {
    // For ~/.cache/folio/pictures, own is ~/.cache/folio. The results of the calls here are not
    // looked at: a folder that exists already is no failure, and a real one shows when the entry
    // is written.
    const fs::path own = fs::path(folder).parent_path();
    std::error_code error;
    fs::create_directories(own.parent_path(), error);
    ::mkdir(own.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

// What every key starts from: the program, then the settings.
Sha256 keyStart(const ConversionSettings& settings) {
    // Whatever setting changes the converted picture has to be in this list; one left out would
    // let find return a picture made with another value of it.
    const uint8_t shaping[] = {static_cast<uint8_t>(settings.fit),
                               settings.background.red,
                               settings.background.green,
                               settings.background.blue,
                               settings.dither ? uint8_t{1} : uint8_t{0},
                               settings.exact ? uint8_t{1} : uint8_t{0}};
    Sha256 sum;
    sum.add(thisProgram()).add(shaping);
    return sum;
}

}  // namespace

// Gives an empty string when neither variable holds an absolute path; a cache made with that works
// in memory alone.
std::string PictureCache::userFolder() {
    // A relative XDG_CACHE_HOME is to be ignored, as the XDG rules say.
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/')
        return std::string(cacheHome) + "/folio/pictures";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/folio/pictures";
    return {};
}

PictureCache::PictureCache(std::string folder, uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}

CacheKey PictureCache::keyFor(std::span<const uint8_t> file, const ConversionSettings& settings) {
    return keyStart(settings).add(file).digest();
}

// Gives the same key as keyFor for the same bytes, without holding the whole file in memory.
// Nothing comes back when the file cannot be read or is too large.
std::optional<CacheKey> PictureCache::keyForFile(const std::string& path,
                                                 const ConversionSettings& settings) {
    Sha256 sum = keyStart(settings);
    try {
        input::OpenFile file = input::openFile(path);
        std::vector<uint8_t> piece(size_t{1} << 20);
        // No further than a picture may be: the build refuses a larger file.
        for (size_t total = 0; total <= picture::MAX_FILE_BYTES;) {
            ssize_t got = ::read(file.fd(), piece.data(), piece.size());
            if (got == 0)
                return sum.digest();
            // An interrupted read falls through both tests and is tried again.
            if (got < 0 && errno != EINTR)
                return std::nullopt;
            if (got > 0) {
                sum.add(std::span(piece.data(), static_cast<size_t>(got)));
                total += static_cast<size_t>(got);
            }
        }
        return std::nullopt;
    } catch (const input::Error&) {
        return std::nullopt;
    }
}

std::string PictureCache::entryPath(const CacheKey& key) const {
    return folder_ + "/" + hex(key) + ENTRY_ENDING;
}

std::optional<ConvertedPicture> PictureCache::find(const CacheKey& key) {
    {
        std::lock_guard lock(mutex_);
        // Marked even if the picture is not found, since it belongs to the current build either
        // way.
        used_.insert(key);
        auto held = memory_.find(key);
        if (held != memory_.end()) {
            ++counts_.found;
            // The copy is made while the lock is held, so it does not depend on the map
            // afterwards.
            return held->second;
        }
    }
    if (folder_.empty())
        return std::nullopt;
    const std::string path = entryPath(key);
    std::optional<ConvertedPicture> found;
    try {
        found = entryFrom(input::readFile(path, ENTRY_BYTES, "a cache entry"), key);
    } catch (const input::Error&) {
        // An entry that is missing or cannot be read is an ordinary miss.
        return std::nullopt;
    }
    if (!found)
        return std::nullopt;
    // Used now: the last to be pruned.
    utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    // The lock was let go during the read, so another thread may have loaded the same entry
    // meanwhile; storing it again changes nothing but the count.
    std::lock_guard lock(mutex_);
    memory_[key] = *found;
    ++counts_.found;
    return found;
}

void PictureCache::keep(const CacheKey& key, const ConvertedPicture& converted) {
    {
        // Memory comes first, so the picture can be found again in this run even if the folder
        // cannot be written.
        std::lock_guard lock(mutex_);
        used_.insert(key);
        memory_[key] = converted;
        ++counts_.kept;
    }
    if (folder_.empty())
        return;
    makeFolder(folder_);
    try {
        output::Options options;
        options.durable = false;  // a lost entry is made again
        output::writeFile(entryPath(key), entryBytes(key, converted), options);
    } catch (const output::Error&) {
        return;  // a cache that cannot be written only makes builds slower
    }
    // Set only after a write that worked, since only then can the folder have grown.
    std::lock_guard lock(mutex_);
    wrote_ = true;
}

// To be called once a build is over, when its finds and keeps are done.
void PictureCache::finishBuild() {
    std::lock_guard lock(mutex_);
    // Must come before used_ is cleared, or the memory would be emptied. What stays is what this
    // build asked for, ready for the next one.
    std::erase_if(memory_, [&](const auto& entry) { return used_.count(entry.first) == 0; });
    used_.clear();
    // The finished build's counts move to last_, and counting starts again from zero.
    last_ = counts_;
    counts_ = {};
    if (wrote_)
        prune();
    wrote_ = false;
}

// Runs with the mutex held by finishBuild, so it must not take it itself.
void PictureCache::prune() {
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        uintmax_t bytes;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code error;
    // A successful increment clears the error, so trouble with one file skips just that file,
    // while a failing listing ends the loop with the entries gathered so far.
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // Only entries of ours are counted and removed.
        if (path.extension() != ENTRY_ENDING || path.stem().string().size() != 64 ||
            !it->is_regular_file(error)) {
            continue;
        }
        Entry entry{path, it->last_write_time(error), it->file_size(error)};
        if (error)
            continue;
        total += entry.bytes;
        entries.push_back(std::move(entry));
    }
    // Least recently used first, as find renews the time of an entry it reads.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        // With a limit of 1000000 bytes, four entries of 308073 make 1232292; the oldest goes, and
        // 924219 are left.
        if (total <= maxBytes_)
            break;
        // Only a file really removed lowers the total; if one stays, the next oldest is tried.
        if (fs::remove(entry.path, error))
            total -= entry.bytes;
    }
}

}  // namespace pack
