/*
 * Drives the emulated PC's services and ports directly from the test's thread, with no program
 * started, and compares the text lines the machine records for them. The tests read the lines back
 * in one of two ways: from the machine itself through traceLines, or from a descriptor given in
 * the settings before boot. Most expectations compare the full list, so an extra, missing or
 * reordered line fails as surely as a wrong one. Tests that need other settings drop the fixture's
 * machine and boot another.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/pc.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform_test::MachineTest;
using platform_test::testSettings;
using TraceTest = MachineTest;

pc::Registers regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return r;
}

// The registers are taken by value, so the answers written to them are lost here; the tests read
// the answers from the trace line instead.
void call(uint8_t number, pc::Registers r) {
    pc::interrupt(number, r);
}

TEST_F(TraceTest, InterruptAndPortLines) {
    // The pointer's place comes back in the status answer below: 10 and 20 are CX=000A and
    // DX=0014, still there after the mouse reset between. The move itself records no line.
    machine().moveMouse(10, 20);
    call(0x10, regs(0x4F02, 0x0101));
    call(0x10, regs(0x4F02, 0x0103));
    call(0x10, regs(0x0013));
    call(0x10, regs(0x4F05, 0x0000, 0, 0x0003));
    // Window positions run from 0 to 7, so 8 is refused with 014F, and the refusal is traced like
    // any other answer.
    call(0x10, regs(0x4F05, 0x0000, 0, 0x0008));
    call(0x33, regs(0x0000));
    call(0x33, regs(0x0007, 0, 0x0000, 0x026F));
    call(0x33, regs(0x0008, 0, 0x0000, 0x01C9));
    call(0x33, regs(0x0003));
    // For this call the line gives all four registers and no arrow, whereas the window calls above
    // leave out CX, which they do not use.
    call(0x16, regs(0x1234, 0xABCD, 0x0001, 0xFFFF));
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0x99);
    pc::outPort(0x3C9, 0x3F);
    pc::inPort(0x3DA);
    pc::inPort(0x60);
    const std::vector<std::string> expected = {
        "INT 10 AX=4F02 BX=0101 -> AX=004F",
        "INT 10 AX=4F02 BX=0103 -> AX=014F",
        "INT 10 AX=0013",
        "INT 10 AX=4F05 BX=0000 DX=0003 -> AX=004F",
        "INT 10 AX=4F05 BX=0000 DX=0008 -> AX=014F",
        "INT 33 AX=0000 -> AX=FFFF BX=0002",
        "INT 33 AX=0007 CX=0000 DX=026F",
        "INT 33 AX=0008 CX=0000 DX=01C9",
        "INT 33 AX=0003 -> BX=0000 CX=000A DX=0014",
        "INT 16 AX=1234 BX=ABCD CX=0001 DX=FFFF",
        "OUT 0043 36",
        "OUT 0040 99",
        "OUT 03C9 3F",
        "IN 03DA -> 08",
        "IN 0060 -> FF",
    };
    EXPECT_EQ(machine().traceLines(), expected);
}

// An absent service answers nothing, and its line says so.
TEST_F(TraceTest, AbsentServicesHaveNoResults) {
    machine_.reset();
    auto settings = testSettings();
    settings.vesaPresent = false;
    settings.mousePresent = false;
    boot(settings);
    call(0x10, regs(0x4F02, 0x0101));
    call(0x10, regs(0x4F05, 0x0000, 0, 0x0001));
    call(0x33, regs(0x0000));
    call(0x33, regs(0x0003));
    const std::vector<std::string> expected = {
        "INT 10 AX=4F02 BX=0101",
        "INT 10 AX=4F05 BX=0000 DX=0001",
        "INT 33 AX=0000",
        "INT 33 AX=0003",
    };
    EXPECT_EQ(machine().traceLines(), expected);
}

TEST_F(TraceTest, DosLines) {
    test_support::ScratchFolder scratch("trace");
    const std::string folder = scratch.string();
    {
        std::ofstream file(fs::path(folder) / "data", std::ios::binary);
        // 0x20 bytes, so that the read further down, asked for 0x300 from offset 0x10, comes back
        // short with 0x10. The inner block closes the stream, which puts the bytes in the file
        // before its time is set.
        file << std::string(0x20, 'x');
    }
    const timespec times[2] = {{0x5F5E1000, 0}, {0x5F5E1000, 0}};
    // A fixed modification time makes the DOS 57 line predictable; a later write to the file would
    // replace it.
    ASSERT_EQ(utimensat(AT_FDCWD, (fs::path(folder) / "data").c_str(), times, 0), 0);
    machine_.reset();
    auto settings = testSettings();
    settings.directory = folder;
    // Small enough to run out: once 0x4B0 bytes are taken, a request for the whole 0x1000 must
    // fail.
    settings.heapBytes = 0x1000;
    boot(settings);

    const pc::InterruptVector saved = pc::dos::getVector(0x1C);
    pc::dos::setVector(0x1C, saved);
    const pc::dos::Handle handle = pc::dos::openFile("data");
    int32_t seconds = 0;
    pc::dos::fileTime(handle, &seconds);
    pc::dos::seek(handle, 0x10);
    // The failed seek leaves the position at 0x10, which the 0x10 bytes read next confirm.
    pc::dos::seek(handle, -1);
    char buffer[0x300];
    pc::dos::read(handle, buffer, 0x300);
    pc::dos::closeFile(handle);
    pc::dos::openFile("missing");
    // Control characters in a name are escaped, so a name cannot break its line in two or send a
    // terminal sequence to whoever prints the trace.
    pc::dos::openFile("two\nlines \x1b[2J");
    pc::dos::writeText("\nProgram is corrupted. \n");
    pc::dos::writeText("tab\there \"quoted\" \\ \x01");
    // 70 characters, of which the line keeps the first 48 and then three dots.
    pc::dos::writeText("0123456789012345678901234567890123456789012345678901234567890123456789");
    void* block = pc::dos::allocate(0x4B0);
    pc::dos::allocate(0x1000);
    // The line names the block by its size, not its address, so it is the same on every run.
    pc::dos::release(block);
    pc::dos::inputStatus();
    machine().enterKey(0x011B);
    pc::dos::inputStatus();
    // Exiting is an exception that unwinds to the caller; caught here, it lets the test go on to
    // read the lines, the exit's own among them.
    EXPECT_THROW(pc::dos::exitProgram(0xFF), platform::ProgramExit);

    const std::vector<std::string> expected = {
        "DOS 35 1C",
        "DOS 25 1C",
        "DOS 3D data -> 0005",
        "DOS 57 0005 -> 5F5E1000",
        "DOS 42 0005 00000010 -> 00000010",
        "DOS 42 0005 FFFFFFFF -> FAIL",
        "DOS 3F 0005 00000300 -> 00000010",
        "DOS 3E 0005",
        "DOS 3D missing -> FAIL",
        "DOS 3D two\\nlines \\x1B[2J -> FAIL",
        "DOS 40 \"\\nProgram is corrupted. \\n\"",
        "DOS 40 \"tab\\there \\\"quoted\\\" \\\\ \\x01\"",
        "DOS 40 \"012345678901234567890123456789012345678901234567...\"",
        "DOS 48 000004B0 -> OK",
        "DOS 48 00001000 -> FAIL",
        "DOS 49 000004B0",
        "DOS 0B -> 00",
        "DOS 0B -> FF",
        "DOS 4C FF",
    };
    EXPECT_EQ(machine().traceLines(), expected);
    // The machine goes before the scratch folder it was given, which is removed when this function
    // returns.
    machine_.reset();
}

// Far more lines than the ring holds: none lost, none out of order.
TEST_F(TraceTest, KeepsEveryLineInOrderPastTheRingSize) {
    constexpr int LINES = 50000;
    for (int i = 0; i < LINES; ++i) {
        // The counter is split over port and value, so no two lines are alike and a swap or loss
        // shows: 49999 is C34F, giving OUT 00C3 4F.
        pc::outPort(static_cast<uint16_t>(i >> 8), static_cast<uint8_t>(i));
    }
    const auto lines = machine().traceLines();
    // Stops the test on a wrong count, since the loop below indexes up to LINES.
    ASSERT_EQ(lines.size(), static_cast<size_t>(LINES));
    char expected[32];
    for (int i = 0; i < LINES; ++i) {
        std::snprintf(expected, sizeof expected, "OUT %04X %02X", i >> 8, i & 0xFF);
        ASSERT_EQ(lines[i], expected) << i;
    }
}

// The trace file gets the same lines; without keepTrace nothing is kept.
TEST_F(TraceTest, WritesLinesToTheTraceFile) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    machine_.reset();
    auto settings = testSettings();
    settings.keepTrace = false;
    settings.traceFd = ends[1];
    boot(settings);
    call(0x10, regs(0x0003));
    pc::outPort(0x20, 0x20);
    pc::dos::inputStatus();
    EXPECT_TRUE(machine().traceLines().empty());
    machine_.reset();  // the writer finishes its lines
    // The read loop ends only when no write end of the pipe is open; left open, this one would
    // make it wait forever.
    close(ends[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<size_t>(n));
    }
    close(ends[0]);
    EXPECT_EQ(text, "INT 10 AX=0003\nOUT 0020 20\nDOS 0B -> 00\n");
}

// A trace file that cannot take a line is said once, with errno, and the
// machine and its kept lines go on as before.
TEST_F(TraceTest, AFailedWriteIsReportedOnceAndRecordingGoesOn) {
    // This Linux device accepts an open for writing but fails each write with ENOSPC.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::atomic<int> calls{0};
    std::atomic<int> error{0};
    machine_.reset();
    auto settings = testSettings();
    settings.traceFd = full;
    // The callback holds references to this function's locals, so the machine must be gone before
    // they are.
    settings.traceFailed = [&](int e) {
        error = e;
        ++calls;
    };
    boot(settings);
    for (int i = 0; i < 3000; ++i) {
        pc::outPort(0x20, 0x20);
        // Looks at 0, 1000 and 2000: lines keep coming after the first failure, so a second report
        // would have its chance to be counted.
        if (i % 1000 == 0) {
            machine().traceLines();  // the writer has met the full file by now
        }
    }
    EXPECT_EQ(machine().traceLines().size(), 3000u);
    // With the machine gone no report can still arrive, so the count is final and the descriptor
    // is no longer in use when it is closed.
    machine_.reset();
    close(full);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, ENOSPC);
}

}  // namespace
