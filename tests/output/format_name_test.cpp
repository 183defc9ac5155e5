// An output's name against the format written into it.
#include "tools/output/format_name.h"

#include <gtest/gtest.h>

#include "tools/output/output_file.h"

namespace {

// Gives the words of the refusal, or an empty string when the name is taken, so one comparison
// covers both outcomes. Only output::Error counts as a refusal; any other exception fails the
// test.
std::string refusal(const std::string& path, std::string_view format) {
    try {
        output::checkFormatName(path, format);
    } catch (const output::Error& e) {
        return e.what();
    }
    return "";
}

TEST(FormatName, ANamePromisingAnotherFormatIsRefusedWithTheNameThatFits) {
    struct Case {
        const char* path;
        const char* format;
        const char* said;  // empty: taken
    };
    // Messages are compared whole, including the name they propose. That name keeps its folder and
    // changes only the last ending: a.b.svg becomes a.b.png. Endings count in either case, so
    // Sheet.PNG is taken and x.JPEG refused.
    const Case cases[] = {
        {"sheet.png", "PNG", ""},
        {"out/Sheet.PNG", "PNG", ""},
        {"page", "PNG", ""},      // no ending: the caller's choice
        {"page.out", "PNG", ""},  // no known format
        {".jpg", "PNG", ""},      // a hidden file's name, no ending
        {"book.htm", "HTML", ""},
        {"sheet.jpg", "PNG", "sheet.jpg: a JPEG name for a PNG file; name it sheet.png"},
        {"out/x.JPEG", "PNG", "out/x.JPEG: a JPEG name for a PNG file; name it out/x.png"},
        {"x.webp", "PNG", "x.webp: a WebP name for a PNG file; name it x.png"},
        {"book.png", "HTML", "book.png: a PNG name for an HTML file; name it book.html"},
        {"a.b.svg", "PNG", "a.b.svg: an SVG name for a PNG file; name it a.b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(refusal(c.path, c.format), c.said);
    }
}

}  // namespace
