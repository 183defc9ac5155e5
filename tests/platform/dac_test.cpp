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
    const uint8_t entry[3] = {4, 5, 6};
    pc::outPortBlock(0x3C9, entry, 3);
    EXPECT_GT(machine().displayGeneration(), before + 2);
}

// A block of data bytes is that many single writes: the same colours and the
// same trace lines, from any place in an entry, across the wrap from 255 to
// 0, and the next write lands where the block left the index.
TEST_F(DacTest, ABlockIsThatManySingleWrites) {
    struct Case {
        uint8_t index;
        int singlesFirst;  // data bytes written one by one before the block
        uint32_t count;
    };
    const Case cases[] = {{0, 0, 768}, {250, 0, 768}, {3, 1, 5}, {255, 2, 4}, {9, 0, 1}, {7, 1, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.count);
        for (uint32_t n = 0; n < c.count; ++n) {
            bytes[n] = static_cast<uint8_t>((n * 37 + c.index) ^ 0xC0);  // high bits dropped
        }
        const auto run = [&](bool asBlock) {
            machine_.reset();
            boot();
            pc::outPort(0x3C8, c.index);
            for (int k = 0; k < c.singlesFirst; ++k) {
                pc::outPort(0x3C9, static_cast<uint8_t>(40 + k));
            }
            if (asBlock) {
                pc::outPortBlock(0x3C9, bytes.data(), c.count);
            } else {
                for (uint8_t b : bytes) {
                    pc::outPort(0x3C9, b);
                }
            }
            pc::outPort(0x3C9, 0x15);
            return std::pair{dacOf(machine()), machine().traceLines()};
        };
        const auto singles = run(false);
        EXPECT_EQ(run(true), singles) << "index " << int{c.index} << ", count " << c.count;
        EXPECT_EQ(singles.second.size(), 2 + c.singlesFirst + c.count);
    }
}

}  // namespace
