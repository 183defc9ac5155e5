/*
 * Checks how parse turns an argument list into Words, a Mistake, Help or Version, and how the same
 * option table is laid out as usage line, help text and name list. The tests share one sample
 * command with a single operand and four options, and change a copy of it where they need other
 * settings. Messages and layouts are compared as whole strings, so a change of wording or spacing
 * fails here.
 */
#include "tools/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

using Args = std::vector<std::string>;

// A command of each kind of option: a short and long one that may be given
// once, a required one, a flag, a long-only one.
const CommandLine& sample() {
    // Built once, on the first call, and handed out as const; a test that needs another setting
    // copies it first.
    static const CommandLine line = [] {
        CommandLine l;
        l.program = "tool make";
        l.operands = "SOURCE";
        l.minOperands = 1;
        l.maxOperands = 1;
        l.missingOperand = "make needs a source";
        l.extraOperand = "one source only";
        l.summary = "  makes a thing\n";
        // A short name of 0 means the option has only its long form, and an empty value name makes
        // it a flag. The fifth field is the wording used when the value is missing. Of the two
        // booleans, the first makes the option required and the second refuses it a second time.
        l.options = {{'o', "output", "FILE", "where it goes", "a file", false, true},
                     {0, "page", "N", "which page\nof the book", "a page number", true},
                     {0, "fast", "", "do it fast", ""},
                     {'q', "quiet", "", "say nothing", ""}};
        return l;
    }();
    return line;
}

// A mistake is reported without stopping the test, and the caller gets empty Words, so its own
// checks still run and show what is lacking.
Words parsedWords(const Args& args) {
    Parsed parsed = parse(sample(), args);
    if (const auto* mistake = std::get_if<Mistake>(&parsed)) {
        ADD_FAILURE() << "unexpected mistake: " << mistake->message;
    }
    return std::holds_alternative<Words>(parsed) ? std::get<Words>(parsed) : Words{};
}

TEST(CommandLine, EveryOptionInEachOfItsForms) {
    const Args forms[] = {
        {"src", "-o", "out", "--page", "3", "--fast", "-q"},
        {"--output", "out", "--page=3", "src", "--quiet", "--fast"},
        {"--output=out", "--page", "3", "--fast", "--quiet", "src"},
        {"-oout", "-q", "--page=3", "--fast", "--", "src"},
    };
    for (const Args& args : forms) {
        // Names the failing form by its first two arguments, so a form needs at least two.
        SCOPED_TRACE(args[0] + " " + args[1]);
        Words words = parsedWords(args);
        EXPECT_EQ(words.operands, Args{"src"});
        EXPECT_EQ(words.value("output"), "out");
        EXPECT_EQ(words.value("page"), "3");
        EXPECT_TRUE(words.has("fast"));
        EXPECT_TRUE(words.has("quiet"));
    }
    // An option that takes a value takes the next argument even if it starts with a dash, so -1 is
    // the page. After -- the dash of -odd no longer marks an option.
    Words plain = parsedWords({"--page", "-1", "--", "-odd"});
    EXPECT_EQ(plain.operands, Args{"-odd"});
    EXPECT_EQ(plain.value("page"), "-1");
    EXPECT_FALSE(plain.value("output"));
    EXPECT_FALSE(plain.has("fast"));
}

TEST(CommandLine, MistakesSayWhatIsWrong) {
    struct Case {
        Args args;
        std::string message;
    };
    // An empty value, as in --page=, counts as missing. The repeated option is named -o although
    // its second use was spelled --output. A guess is added only where a known name is near:
    // --fsat gets one, --frobnicate=2 does not.
    const Case cases[] = {
        {{"src", "--page", "1", "--fsat"}, "unknown option --fsat; did you mean --fast?"},
        {{"src", "--page", "1", "--frobnicate=2"}, "unknown option --frobnicate=2"},
        {{"src", "--page", "1", "-x"}, "unknown option -x"},
        {{"src", "--page"}, "--page needs a page number"},
        {{"src", "--page="}, "--page needs a page number"},
        {{"src", "--page", "1", "-o"}, "-o needs a file"},
        {{"src", "--page", "1", "-o", "a", "--output", "b"}, "-o given twice"},
        {{"src", "--page", "1", "--fast=yes"}, "--fast takes no value"},
        {{"src"}, "--page N is required"},
        {{"--page", "1"}, "make needs a source"},
        {{"a", "b", "--page", "1"}, "one source only (\"b\" is extra)"},
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(sample(), c.args);
        const auto* mistake = std::get_if<Mistake>(&parsed);
        // Stops here when there is no mistake, because the next line dereferences the pointer.
        ASSERT_NE(mistake, nullptr) << c.message;
        EXPECT_EQ(mistake->message, c.message);
    }
}

TEST(CommandLine, HelpWinsAnywhereBeforeTheEndOfOptions) {
    // Help beats an unknown option before it and even the place of a missing value, so --page
    // --help asks for help rather than for a page called --help.
    for (const Args& args :
         {Args{"-h"}, Args{"src", "--help"}, Args{"--bogus", "-h"}, Args{"--page", "--help"}}) {
        EXPECT_TRUE(std::holds_alternative<Help>(parse(sample(), args))) << args[0];
    }
    EXPECT_FALSE(std::holds_alternative<Help>(parse(sample(), Args{"--page", "1", "--", "-h"})));
    // -V is a program's, not a command's.
    EXPECT_TRUE(std::holds_alternative<Mistake>(parse(sample(), Args{"-V"})));
    CommandLine program = sample();
    // With this set the parser accepts --version; the sample leaves it unset, which is why -V was
    // a mistake above.
    program.version = true;
    EXPECT_TRUE(std::holds_alternative<Version>(parse(program, Args{"--version"})));
}

TEST(CommandLine, HelpNamesEveryOptionInOneLayout) {
    EXPECT_EQ(usageLine(sample()), "usage: tool make SOURCE [-o FILE] --page N [--fast] [-q]");
    // The widest left part, "-o, --output FILE", has 17 characters; with 2 before it and 3 after,
    // the texts start at column 22, and so does the second line of a text. The row for -h is added
    // without being in the options list.
    EXPECT_EQ(helpText(sample()),
              "usage: tool make SOURCE [-o FILE] --page N [--fast] [-q]\n"
              "  makes a thing\n"
              "  -o, --output FILE   where it goes\n"
              "  --page N            which page\n"
              "                      of the book\n"
              "  --fast              do it fast\n"
              "  -q, --quiet         say nothing\n"
              "  -h, --help          this help\n");
    CommandLine program = sample();
    program.program = "tool";
    // The usage line then shows one [OPTIONS] in place of each option.
    program.optionsInUsage = false;
    program.operands = "[SOURCE]";
    EXPECT_EQ(usageLine(program), "usage: tool [OPTIONS] [SOURCE]");
    EXPECT_EQ(optionNames(sample()),
              (Args{"-o", "--output", "--page", "--fast", "-q", "--quiet", "-h", "--help"}));
}

TEST(CommandLine, ARowTooWideForItsColumnPutsItsTextBelow) {
    // The long name does not widen the column. The short row alone sets it, at 2 + 1 + 3 = 6, and
    // the long row's text starts there on the lines below.
    EXPECT_EQ(table({{"a", "one"}, {"a-name-longer-than-any-column", "two\nthree"}}),
              "  a   one\n"
              "  a-name-longer-than-any-column\n"
              "      two\n"
              "      three\n");
}

}  // namespace
}  // namespace cli
