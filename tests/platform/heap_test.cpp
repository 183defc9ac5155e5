/*
 * Exercises the DOS heap calls against a byte limit chosen when the machine boots. The tests take
 * and give back blocks through pc::dos, then read the machine's side of it: bytes in use, the
 * recorded refusal and the trace lines. The fixture's limit is 1000 bytes, small enough to reach
 * with a few requests.
 */
#include <cstring>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;

class HeapTest : public MachineTest {
  protected:
    void SetUp() override {
        auto settings = testSettings();
        settings.heapBytes = 1000;
        boot(settings);
    }
};

TEST_F(HeapTest, BlocksCountAgainstTheLimit) {
    void* first = pc::dos::allocate(600);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAA, 600);
    EXPECT_EQ(machine().heapInUse(), 600u);
    EXPECT_FALSE(machine().heapRefusal());
    // 600 + 401 makes 1001, and a refused request must leave the count at 600.
    EXPECT_EQ(pc::dos::allocate(401), nullptr) << "one byte past the limit";
    EXPECT_EQ(machine().heapInUse(), 600u);
    void* second = pc::dos::allocate(400);
    ASSERT_NE(second, nullptr);
    std::memset(second, 0xBB, 400);
    EXPECT_EQ(machine().heapInUse(), 1000u);
    EXPECT_EQ(pc::dos::allocate(1), nullptr);
    // The host's cause line names the first request refused, not the last.
    ASSERT_TRUE(machine().heapRefusal());
    EXPECT_EQ(machine().heapRefusal()->requestedBytes, 401u);
    EXPECT_EQ(machine().heapRefusal()->inUseBytes, 600u);

    pc::dos::release(first);
    EXPECT_EQ(machine().heapInUse(), 400u);
    // The second block still holds 400, so 600 more lands exactly on the limit.
    EXPECT_NE(pc::dos::allocate(600), nullptr) << "what was given back can be taken again";
    // Blocks still held at the end are freed by the machine (the address
    // sanitizer would report them otherwise).
}

TEST_F(HeapTest, ReleasingWhatTheHeapDidNotGiveChangesNothing) {
    void* block = pc::dos::allocate(100);
    int notFromTheHeap = 0;
    pc::dos::release(&notFromTheHeap);
    pc::dos::release(nullptr);
    EXPECT_EQ(machine().heapInUse(), 100u);
    pc::dos::release(block);
    pc::dos::release(block);  // twice: the second finds nothing
    EXPECT_EQ(machine().heapInUse(), 0u);
    // One line for the allocation, then one for each of the four releases; 00000064 is the
    // released block's 100 bytes in hex.
    const auto lines = machine().traceLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "DOS 49 -> FAIL");
    EXPECT_EQ(lines[2], "DOS 49 -> FAIL");
    EXPECT_EQ(lines[3], "DOS 49 00000064");
    EXPECT_EQ(lines[4], "DOS 49 -> FAIL");
}

TEST_F(HeapTest, LargeLimitHoldsTheFrameBuffers) {
    // The old machine has to go first, since constructing a second one while it lives throws.
    machine_.reset();
    boot(testSettings());  // the default limit: 64 MB
    void* composition = pc::dos::allocate(308000);
    void* background = pc::dos::allocate(308000);
    ASSERT_NE(composition, nullptr);
    ASSERT_NE(background, nullptr);
    EXPECT_NE(composition, background);
    EXPECT_EQ(machine().heapInUse(), 616000u);
    EXPECT_EQ(pc::dos::allocate(64u << 20), nullptr);
}

}  // namespace
