// A build starts as many workers as the cores it may run on, which taskset
// narrows, not one per core of the machine.
#include "tools/pack/build/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

namespace pack {
namespace {

TEST(UsableCores, CountsTheCoresOfTheProcesssSet) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &all)) {
            cores.push_back(c);
        }
    }
    EXPECT_EQ(usableCores(), cores.size());
    for (size_t wanted = 1; wanted <= std::min<size_t>(2, cores.size()); ++wanted) {
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (size_t i = 0; i < wanted; ++i) {
            CPU_SET(cores[i], &narrowed);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(usableCores(), wanted);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace pack
