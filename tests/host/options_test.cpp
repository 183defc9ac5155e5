/*
 * Runs the command line parser on argument lists and looks at which alternative comes back:
 * options, a request for help or the version, or a usage error. Accepted lines are compared field
 * by field. Refused ones are compared by a fragment of their message, so the wording around that
 * fragment can change without touching the tests.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Args = std::vector<std::string>;

// For lines that must be accepted. An error is recorded as a failure with its message, and default
// options are returned so that the calling test goes on instead of throwing on the wrong
// alternative.
Options parsedOptions(const Args& args) {
    ParsedCommandLine parsed = parseOptions(args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << "unexpected error: " << error->message;
    }
    EXPECT_TRUE(std::holds_alternative<Options>(parsed));
    return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options{};
}

// What the help says is taken when an option is left out is what is taken.
TEST(Options, DefaultsAreTheOnesTheHelpNames) {
    // Each default is checked twice, once as text in the help and once as the parsed value, so
    // changing one without the other fails.
    const std::string help = helpText();
    Options options = parsedOptions({});
    EXPECT_NE(help.find("(default: the current folder)"), std::string::npos);
    EXPECT_EQ(options.book, ".");
    EXPECT_NE(help.find("default real"), std::string::npos);
    EXPECT_EQ(options.clock, ClockChoice::real);
    EXPECT_NE(help.find("(default 64M)"), std::string::npos);
    EXPECT_EQ(options.heapBytes, parseMemorySize("64M"));
}

TEST(Options, EveryOptionInBothForms) {
    // The first line mixes values given as the next argument with values joined by an equals sign.
    // The virtual clock is accepted only together with --headless, and the lone dash after --trace
    // is a value, not an option.
    Options options = parsedOptions({"--headless", "--clock", "virtual", "--script=s.txt",
                                     "--trace", "-", "--no-vesa", "--no-mouse", "--memory", "600K",
                                     "--watch", "--record", "walk.script", "books/one"});
    EXPECT_EQ(options.book, "books/one");
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.clock, ClockChoice::virtual_);
    EXPECT_EQ(options.script, "s.txt");
    EXPECT_EQ(options.trace, "-");
    EXPECT_TRUE(options.noVesa);
    EXPECT_TRUE(options.noMouse);
    EXPECT_EQ(options.heapBytes, 600u * 1024);
    EXPECT_TRUE(options.watch);
    EXPECT_EQ(options.record, "walk.script");

    // A second line is needed because the scale, full screen and shots options are refused with
    // --headless. After the bare double dash, --odd-name is taken as the book although it begins
    // like an option.
    Options window = parsedOptions(
        {"--scale=3", "--fullscreen", "--shots=pictures", "--memory=1M", "--", "--odd-name"});
    EXPECT_EQ(window.heapBytes, 1u << 20);
    EXPECT_EQ(window.shots, "pictures");
    EXPECT_EQ(window.scale, 3);
    EXPECT_TRUE(window.fullscreen);
    EXPECT_EQ(window.book, "--odd-name");
}

TEST(Options, HelpAndVersion) {
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseOptions({"--help"})));
    // The request is recognised after a book name too.
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseOptions({"book", "-h"})));
    EXPECT_TRUE(std::holds_alternative<ShowVersion>(parseOptions({"--version"})));
    EXPECT_TRUE(std::holds_alternative<ShowVersion>(parseOptions({"-V"})));
}

TEST(Options, MemorySizes) {
    struct Case {
        std::string text;
        std::optional<uint32_t> bytes;
    };
    // The result must fit in 32 bits. 4095M is 4,293,918,720 and fits, while 4096M, 4194304K and
    // 4294967296 are all 2^32, one more than the largest value. A single K or M in either case may
    // follow the digits; signs, fractions, blanks and longer suffixes are refused.
    const Case cases[] = {
        {"600K", 600u * 1024},
        {"64M", 64u << 20},
        {"64m", 64u << 20},
        {"1k", 1024},
        {"4095M", 4095u << 20},
        {"12345", 12345},
        {"0", 0},
        {"4096M", std::nullopt},
        {"4194304K", std::nullopt},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"-1M", std::nullopt},
        {"1.5M", std::nullopt},
        {"64MB", std::nullopt},
        {"1G", std::nullopt},
        {" 64M", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseMemorySize(c.text), c.bytes) << "\"" << c.text << "\"";
    }
}

TEST(Options, MistakesSayWhatIsWrong) {
    struct Case {
        Args args;
        std::string saying;
    };
    // Covers misspelt names, missing or unsuitable values, a value given to a plain switch,
    // options that do not go together and a second book. The limits of --scale are tested just
    // outside, at 0 and 17.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--scirpt", "s"}, "unknown option --scirpt; did you mean --script?"},
        {{"-x"}, "unknown option -x"},
        {{"--clock"}, "--clock needs"},
        {{"--headless", "--clock", "fast"}, "real or virtual, not \"fast\""},
        {{"--clock", "virtual"}, "--clock virtual needs --headless"},
        {{"--script"}, "--script needs a file"},
        {{"--script="}, "--script needs a file"},
        {{"--trace"}, "--trace needs"},
        {{"--memory", "lots"}, "--memory takes a size"},
        {{"--memory"}, "--memory needs"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not \"0\""},
        {{"--scale", "17"}, "not \"17\""},
        {{"--scale", "2x"}, "not \"2x\""},
        {{"--headless", "--scale", "2"}, "--scale is for the window"},
        {{"--headless", "--fullscreen"}, "--fullscreen is for the window"},
        {{"--headless", "--shots", "."}, "--shots is for the window"},
        {{"--shots"}, "--shots needs a folder"},
        {{"--record"}, "--record needs a file"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"one", "two"}, "only one BOOK"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine parsed = parseOptions(c.args);
        auto* error = std::get_if<UsageError>(&parsed);
        // Stops the test here, since the next check reads through the pointer.
        ASSERT_NE(error, nullptr) << c.args[0];
        EXPECT_NE(error->message.find(c.saying), std::string::npos)
            << "got \"" << error->message << "\", wanted \"" << c.saying << "\"";
    }
}

}  // namespace
}  // namespace host
