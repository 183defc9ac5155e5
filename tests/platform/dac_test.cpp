#include <array>
#include <string>
#include <utility>
#include <vector>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using DacTest = MachineTest;

std::array<uint8_t, platform::DAC_ENTRIES * 3> dacOf(platform::Machine& machine) {
    std::array<uint8_t, platform::DAC_ENTRIES * 3> dac{};
    machine.copyDac(dac.data());
    return dac;
}

// Every byte value written as each component keeps its low six bits.
TEST_F(DacTest, KeepsSixBitsOfEveryValue) {
    for (int value = 0; value < 256; ++value) {
        pc::outPort(0x3C8, 7);
        pc::outPort(0x3C9, static_cast<uint8_t>(value));
        pc::outPort(0x3C9, static_cast<uint8_t>(255 - value));
        pc::outPort(0x3C9, static_cast<uint8_t>(value ^ 0x55));
        const auto dac = dacOf(machine());
        ASSERT_EQ(dac[7 * 3 + 0], value & 0x3F) << value;
        ASSERT_EQ(dac[7 * 3 + 1], (255 - value) & 0x3F) << value;
        ASSERT_EQ(dac[7 * 3 + 2], (value ^ 0x55) & 0x3F) << value;
    }
}

// One index write, then all 768 components: the index advances after each
// blue and wraps from 255 to 0.
TEST_F(DacTest, IndexAdvancesAfterBlueAndWraps) {
    pc::outPort(0x3C8, 250);
    for (int n = 0; n < 256 * 3; ++n) {
        pc::outPort(0x3C9, static_cast<uint8_t>(n % 61));
    }
    const auto dac = dacOf(machine());
    for (int n = 0; n < 256 * 3; ++n) {
        const int entry = (250 + n / 3) % 256;
        ASSERT_EQ(dac[entry * 3 + n % 3], n % 61) << "component " << n;
    }
}

// A new index starts again at red, even in the middle of an entry.
TEST_F(DacTest, IndexWriteRestartsAtRed) {
    pc::outPort(0x3C8, 3);
    pc::outPort(0x3C9, 10);
    pc::outPort(0x3C8, 4);
    pc::outPort(0x3C9, 20);
    pc::outPort(0x3C9, 21);
    pc::outPort(0x3C9, 22);
    pc::outPort(0x3C9, 30);
    const auto dac = dacOf(machine());
    EXPECT_EQ(dac[3 * 3 + 0], 10);
    EXPECT_EQ(dac[3 * 3 + 1], 0);
    EXPECT_EQ(dac[4 * 3 + 0], 20);
    EXPECT_EQ(dac[4 * 3 + 1], 21);
    EXPECT_EQ(dac[4 * 3 + 2], 22);
    EXPECT_EQ(dac[5 * 3 + 0], 30);
}

TEST_F(DacTest, EveryDataWriteBumpsTheDisplayGeneration) {
    const uint64_t before = machine().displayGeneration();
    pc::outPort(0x3C8, 0);
    EXPECT_EQ(machine().displayGeneration(), before);
    pc::outPort(0x3C9, 1);
    pc::outPort(0x3C9, 2);
    EXPECT_EQ(machine().displayGeneration(), before + 2);
    const pc::PortWrite entry[] = {{0x3C8, 1}, {0x3C9, 4}, {0x3C9, 5}, {0x3C9, 6}};
    pc::outPorts(entry, 4);
    EXPECT_GT(machine().displayGeneration(), before + 2);
}

// A run of writes is that many single writes: the same colours and the same
// trace lines, for index and data writes mixed, from any place in an entry,
// across the wrap from 255 to 0, past the grouping of one port's writes, and
// the next write lands where the run left the index.
TEST_F(DacTest, ARunOfWritesIsThatManySingleWrites) {
    struct Case {
        uint8_t index;
        int singlesFirst;  // data bytes written one by one before the run
        uint32_t dataCount;
        uint32_t indexEvery;  // an index write before every n-th data byte, 0 for none
    };
    const Case cases[] = {{0, 0, 768, 3}, {250, 0, 768, 0}, {3, 1, 5, 0},   {255, 2, 4, 0},
                          {9, 0, 1, 1},   {7, 1, 0, 0},     {0, 0, 200, 0}, {17, 2, 10, 4}};
    for (const Case& c : cases) {
        std::vector<pc::PortWrite> writes;
        for (uint32_t n = 0; n < c.dataCount; ++n) {
            if (c.indexEvery != 0 && n % c.indexEvery == 0) {
                writes.push_back({0x3C8, static_cast<uint8_t>(c.index + n / c.indexEvery)});
            }
            writes.push_back({0x3C9, static_cast<uint8_t>((n * 37 + c.index) ^ 0xC0)});
        }
        const auto run = [&](bool asRun) {
            machine_.reset();
            boot();
            pc::outPort(0x3C8, c.index);
            for (int k = 0; k < c.singlesFirst; ++k) {
                pc::outPort(0x3C9, static_cast<uint8_t>(40 + k));
            }
            if (asRun) {
                pc::outPorts(writes.data(), static_cast<uint32_t>(writes.size()));
            } else {
                for (const pc::PortWrite& w : writes) {
                    pc::outPort(w.port, w.value);
                }
            }
            pc::outPort(0x3C9, 0x15);
            return std::pair{dacOf(machine()), machine().traceLines()};
        };
        const auto singles = run(false);
        EXPECT_EQ(run(true), singles) << "index " << int{c.index} << ", count " << c.dataCount;
        EXPECT_EQ(singles.second.size(), 2 + c.singlesFirst + writes.size());
    }
}

}  // namespace
