/*
 * Compares exact results of two ways to make text fit to print: quoted puts marks round it,
 * escaped does not, and both turn control characters into visible escapes. Both also cut what goes
 * over a byte limit and put three dots after it.
 */
#include "tools/input/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    // The length 8 keeps the NUL and the letters after it in the string, and the literal split
    // after \x9b keeps "31" out of the hex escape.
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"wait 3", "\"wait 3\""},
        {"", "\"\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {"\x1b[2J\x1b]0;title\x07", "\"\\x1B[2J\\x1B]0;title\\x07\""},
        {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
        {"del\x7f", "\"del\\x7F\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"Åsa café ✓ 𝄞", "\"Åsa café ✓ 𝄞\""},
        // C1 controls (CSI is U+009B), broken UTF-8, overlong and surrogate forms.
        {"\xc2\x9b"
         "31m",
         "\"\\xC2\\x9B31m\""},
        {"\xff\xfe", "\"\\xFF\\xFE\""},
        {"\xc0\xaf", "\"\\xC0\\xAF\""},
        {"\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},
        {"cut \xe2\x9c", "\"cut \\xE2\\x9C\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(input::quoted(c.text), c.quoted) << c.text;
    }
    EXPECT_EQ(input::quoted("it's", '\''), "'it\\'s'");
    EXPECT_EQ(input::quoted("say \"hi\"", '\''), "'say \"hi\"'");
}

TEST(Quoted, CutsLongTextBetweenCharacters) {
    const std::string line(100u << 20, 'a');
    EXPECT_EQ(input::quoted(line), "\"" + std::string(input::MAX_QUOTED_BYTES, 'a') + "\"...");
    EXPECT_EQ(input::quoted("abcdef", '"', 6), "\"abcdef\"");
    EXPECT_EQ(input::quoted("abcdefg", '"', 6), "\"abcdef\"...");
    // "é" is two bytes: a cut never splits it into two escapes.
    EXPECT_EQ(input::quoted("abcdé", '"', 5), "\"abcd\"...");
    // Four letters and the two bytes of "é" make exactly 6, so nothing is cut.
    EXPECT_EQ(input::quoted("abcdé", '"', 6), "\"abcdé\"");
}

TEST(Escaped, LeavesOrdinaryNamesAsTheyStand) {
    // A backslash stands as it is while nothing else needs an escape; the newline in the next case
    // makes it double.
    EXPECT_EQ(input::escaped("/tmp/a b/it's \"x\"\\y.png"), "/tmp/a b/it's \"x\"\\y.png");
    EXPECT_EQ(input::escaped("shots/a\nb\\c.png"), "shots/a\\nb\\\\c.png");
    EXPECT_EQ(input::escaped("--\x1b[31mred"), "--\\x1B[31mred");
    EXPECT_EQ(input::escaped(std::string(5000, 'x')), std::string(PATH_MAX, 'x') + "...");
    EXPECT_EQ(input::escaped("--frobnicate", 4), "--fr...");
}

}  // namespace
