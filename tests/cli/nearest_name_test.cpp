/*
 * Checks which mistyped words nearestName matches to a known name and which it leaves alone, first
 * with command names, then with option names. It also checks the phrase didYouMean makes from the
 * result.
 */
#include "tools/cli/nearest_name.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(NearestName, GuessesSlipsAndNothingElse) {
    const std::vector<std::string> commands = {"new",    "build", "stamp", "inspect", "check",
                                               "render", "sheet", "graph", "unpack",  "web"};
    struct Case {
        const char* typed;
        std::optional<std::string> meant;
    };
    // Swapping two neighbours counts as one edit, so nwe still finds new, while bld lacks two
    // letters of build and is too short for that.
    const Case cases[] = {
        {"biuld", "build"},      // two neighbours swapped
        {"buld", "build"},       // one left out
        {"buildd", "build"},     // one too many
        {"Build", "build"},      // case
        {"chekc", "check"},      //
        {"inspcet", "inspect"},  //
        {"rendr", "render"},     //
        {"nwe", "new"},          // short: one edit
        {"wbe", "web"},          //
        {"frob", std::nullopt},  // nothing near
        {"bld", std::nullopt},   // two edits in a short word
        {"xy", std::nullopt},    // too short to guess from
        {"", std::nullopt},      //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestName(c.typed, commands), c.meant) << c.typed;
    }
    const std::vector<std::string> options = {"-o", "--output", "--json", "--strict", "-h"};
    EXPECT_EQ(nearestName("--jsno", options), "--json");
    // The missing dash is treated as a slip like any other.
    EXPECT_EQ(nearestName("-json", options), "--json");
    EXPECT_EQ(nearestName("--outptu", options), "--output");
    // One letter away from -o and -h, yet too short for a guess.
    EXPECT_EQ(nearestName("-x", options), std::nullopt);
    // The phrase brings its own separator and is empty without a guess, so it can be appended to a
    // message as it is.
    EXPECT_EQ(didYouMean("--stirct", options), "; did you mean --strict?");
    EXPECT_EQ(didYouMean("--frobnicate", options), "");
}

}  // namespace
}  // namespace cli
