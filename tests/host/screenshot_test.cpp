#include "host/screenshot.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Screenshot, NamedAfterTheLocalTimeWithACountForTheSameSecond) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(screenshotName(t), "folio-20260105-070309.png");
    EXPECT_EQ(screenshotName(t, 2), "folio-20260105-070309-2.png");
}

}  // namespace
}  // namespace host
