/*
 * Stops an output from being given a name whose extension promises another format. One table is
 * searched twice: by extension, to learn what the name claims, then by format, to find the
 * extension to suggest. A mismatch is thrown as Error; a name whose extension is not in the table
 * passes.
 */
#include "tools/output/format_name.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "tools/output/output_file.h"

namespace output {
namespace {

struct NamedFormat {
    std::string_view extension;  // lower case, with the dot
    std::string_view format;
    std::string_view article;  // as the format's name is said
};

// The first extension of each format is the one suggested.
constexpr std::array<NamedFormat, 18> FORMATS{{
    {".png", "PNG", "a"},
    {".jpg", "JPEG", "a"},
    {".jpeg", "JPEG", "a"},
    {".jpe", "JPEG", "a"},
    {".jfif", "JPEG", "a"},
    {".webp", "WebP", "a"},
    {".gif", "GIF", "a"},
    {".bmp", "BMP", "a"},
    {".tif", "TIFF", "a"},
    {".tiff", "TIFF", "a"},
    {".avif", "AVIF", "an"},
    {".heic", "HEIC", "a"},
    {".svg", "SVG", "an"},
    {".ppm", "PPM", "a"},
    {".pdf", "PDF", "a"},
    {".html", "HTML", "an"},
    {".htm", "HTML", "an"},
    {".txt", "text", "a"},
}};

// Changes only ASCII letters, whatever the locale, so the bytes of other UTF-8 characters stay as
// they are.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

}  // namespace

void checkFormatName(const std::string& path, std::string_view format) {
    const std::filesystem::path name = path;
    // Only the last suffix counts: "page.v2.JPG" is looked up as ".jpg".
    const std::string extension = lowerCase(name.extension().string());
    auto named = std::find_if(FORMATS.begin(), FORMATS.end(),
                              [&](const NamedFormat& f) { return f.extension == extension; });
    if (named == FORMATS.end() || named->format == format)
        return;
    // A format not in the table still gets its message, with "a" as the article and no suggestion.
    auto fitting = std::find_if(FORMATS.begin(), FORMATS.end(),
                                [&](const NamedFormat& f) { return f.format == format; });
    std::string what = path + ": " + std::string(named->article) + " " +
                       std::string(named->format) + " name for " +
                       (fitting != FORMATS.end() ? std::string(fitting->article) : "a") + " " +
                       std::string(format) + " file";
    // "page.jpg" for PNG ends as "page.jpg: a JPEG name for a PNG file; name it page.png".
    if (fitting != FORMATS.end()) {
        std::filesystem::path suggested = name;
        suggested.replace_extension(fitting->extension);
        what += "; name it " + suggested.string();
    }
    throw Error(what);
}

}  // namespace output
