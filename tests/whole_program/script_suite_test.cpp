// The table of scripts, headless on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "folio_process.h"
#include "script_suite.h"

namespace {

using script_suite::ScriptCase;

// Adds nothing to the fixture; it gives the suite its name and its ScriptCase parameter.
class HeadlessScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HeadlessScripts, EverySnapshotShowsItsPage) {
    const script_suite::PreparedCase prepared = script_suite::prepare(GetParam());
    folio_process::Result result = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", prepared.script, prepared.book},
        prepared.folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // EXPECT rather than ASSERT, so every snapshot is compared and the keep below is reached after
    // a mismatch.
    for (size_t i = 0; i < prepared.taken.size(); ++i) {
        EXPECT_EQ(script_suite::differingPixels(prepared.taken[i], prepared.expected[i]), 0)
            << prepared.taken[i] << " against " << prepared.expected[i];
    }
    // Keeps the pictures and the script for a look after a failure.
    if (HasFailure()) {
        prepared.scratch->keep();
    }
}

// Case names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HeadlessScripts, ::testing::ValuesIn(script_suite::scriptCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
