#include <array>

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
}

}  // namespace
