// Pages' pictures as converted (fitted, quantized, with their palette),
// kept so that a rebuild converts only the pictures that changed: in
// memory for the run (build --watch), and as files in the user's cache
// folder across runs. The cache is safe to delete at any time; a missing,
// damaged or foreign entry is converted afresh.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "tools/pack/build/page_picture.h"
#include "tools/pack/build/picture_fit.h"

namespace pack {

// A page's picture as the build makes it from its file.
struct ConvertedPicture {
    PagePicture picture;
    bool transparent = false;  // the file had see-through pixels (the build notes it)
};

// Everything besides the file's bytes that shapes a converted picture.
struct ConversionSettings {
    Fit fit = Fit::exact;
    Rgb8 background;
    bool dither = true;
    bool exact = false;
};

using CacheKey = std::array<uint8_t, 32>;  // SHA-256

class PictureCache {
  public:
    // The most the folder's entries may take together; the least recently
    // used go first. Some 300 pictures.
    static constexpr uint64_t DEFAULT_MAX_BYTES = uint64_t{100} << 20;

    // The user's cache folder for pictures: $XDG_CACHE_HOME/folio/pictures,
    // or ~/.cache/folio/pictures; empty when neither can be told.
    static std::string userFolder();

    // folder empty: kept in memory only.
    explicit PictureCache(std::string folder, uint64_t maxBytes = DEFAULT_MAX_BYTES);

    // The key of a picture: its file's bytes, the settings, and the program
    // doing the conversion (the executable itself and its libraries), so that
    // another version of folio-pack never takes an entry it did not make.
    static CacheKey keyFor(std::span<const uint8_t> file, const ConversionSettings& settings);
    // The same of the file at path, read a piece at a time and not kept, as
    // a lookup wants; nullopt when it cannot be read (the build then reads
    // it itself and says why).
    static std::optional<CacheKey> keyForFile(const std::string& path,
                                              const ConversionSettings& settings);

    // Safe to call from several threads at once.
    std::optional<ConvertedPicture> find(const CacheKey& key);
    void keep(const CacheKey& key, const ConvertedPicture& converted);

    // After a build: memory keeps only what this build used; the folder is
    // brought back within its bound.
    void finishBuild();

    // What the last finished build did: pictures found, pictures converted
    // and kept.
    struct Counts {
        int found = 0;
        int kept = 0;
    };
    Counts lastBuild() const { return last_; }

  private:
    std::string entryPath(const CacheKey& key) const;
    void prune();

    std::string folder_;
    uint64_t maxBytes_;
    std::mutex mutex_;
    std::map<CacheKey, ConvertedPicture> memory_;
    std::set<CacheKey> used_;
    bool wrote_ = false;
    Counts counts_, last_;
};

}  // namespace pack
