// The viewer's start-up, failure paths and shutdown, run on the virtual PC and
// checked on its trace, its standard output and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_routine.h"
#include "content/layout.h"
#include "platform/machine.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"

namespace {

// Key words as the BIOS keyboard buffer holds them: scan code in the high byte, ASCII code in the
// low one, so 01 and 1B here.
constexpr uint16_t ESCAPE_KEY = 0x011B;
constexpr uint16_t Q_KEY = 0x1071;

// A two-page book whose page 0 links to page 1 through an invisible hotspot.
book::Book twoPageBook() {
    book::Book b;
    b.cursorImages.fill(7);
    b.pages.resize(2);
    b.pages[0].picture.assign(PICTURE_SIZE, 40);
    b.pages[1].picture.assign(PICTURE_SIZE, 80);
    book::HotspotEntry link;
    link.kind = 1;
    link.target = 1;
    link.x1 = 100;
    link.y1 = 100;
    link.x2 = 200;
    link.y2 = 200;
    b.pages[0].hotspots.push_back(link);
    return b;
}

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The index of the first line at or after from that starts with prefix, or
// lines.size().
size_t findLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (startsWith(lines[i], prefix)) {
            return i;
        }
    }
    return lines.size();
}

// Each prefix matched by a later line than the one before.
void expectInOrder(const std::vector<std::string>& lines,
                   const std::vector<std::string>& prefixes) {
    // Moves past each match, so a prefix listed twice needs two separate lines, while other lines
    // may lie in between. A failed ASSERT leaves this helper but not the calling test, which goes
    // on.
    size_t at = 0;
    for (const std::string& prefix : prefixes) {
        const size_t found = findLine(lines, prefix, at);
        ASSERT_LT(found, lines.size()) << "no \"" << prefix << "\" after line " << at;
        at = found + 1;
    }
}

// The lines after the last one that starts with marker (all lines when marker
// is empty), keeping only those that change the machine: BIOS and driver
// calls, port writes, the vector services and the end of the program.
std::vector<std::string> machineChangesAfter(const std::vector<std::string>& lines,
                                             const std::string& marker) {
    size_t from = 0;
    if (!marker.empty()) {
        // The condition tests i before decrementing it, so index 0 is still visited and the
        // unsigned index does not wrap inside the loop. If no line matches, from stays 0 and the
        // whole trace is searched, so a caller that relies on the marker has to check for it.
        for (size_t i = lines.size(); i-- > 0;) {
            if (startsWith(lines[i], marker)) {
                from = i + 1;
                break;
            }
        }
    }
    std::vector<std::string> kept;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // File, memory and vector-reading calls (DOS 3D, 48, 49, 35) are dropped here; a test of
        // their order has to search the full trace.
        if (startsWith(line, "INT ") || startsWith(line, "OUT ") || startsWith(line, "DOS 25") ||
            startsWith(line, "DOS 4C")) {
            kept.push_back(line);
        }
    }
    return kept;
}

void expectLinesStartWith(const std::vector<std::string>& lines,
                          const std::vector<std::string>& prefixes) {
    // Returns on a length mismatch, so the loop can index both lists. It also makes prefixes a
    // complete list: one extra machine change fails the test.
    ASSERT_EQ(lines.size(), prefixes.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(startsWith(lines[i], prefixes[i])) << lines[i] << " is not " << prefixes[i];
    }
}

class MainRoutineTest : public ::testing::Test {
  protected:
    MainRoutineTest() {
        settings.clock = platform::Clock::virtual_;
        settings.directory = directory_;
        settings.standardOutputFd = -1;
        settings.keepTrace = true;
    }

    std::string dataPath() const { return directory_ + "/data"; }
    void writeBook() { book::writeFile(dataPath(), book::serialize(twoPageBook())); }
    void restamp(int32_t seconds) {
        // The first entry is the access time, left as it is; the second is the modification time,
        // in seconds since the epoch.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dataPath().c_str(), times, 0), 0);
    }

    platform::Settings settings;

  private:
    test_support::ScratchFolder folder_{"main-routine"};
    // Has to stay below folder_: members are initialised in declaration order and this one reads
    // folder_.
    std::string directory_ = folder_.string();
};

TEST_F(MainRoutineTest, StartsUpInOrderAndHandsTheTicksToTheHandler) {
    writeBook();
    platform::Machine machine(settings);
    machine.start(folioMain);
    ASSERT_TRUE(machine.waitUntilIdle());

    const std::vector<std::string> lines = machine.traceLines();
    // The trace numbers are hexadecimal: 026F and 01C9 limit the pointer to columns 0 to 623 and
    // rows 0 to 457, and 4B320 is 308,000. Repeated entries, such as the five opens of data, each
    // need a line of their own.
    expectInOrder(lines, {
                             "DOS 3D data",  // the file test
                             "DOS 57",
                             "DOS 3E",
                             "INT 10 AX=0013",
                             "INT 10 AX=4F02 BX=0101",
                             "INT 33 AX=0000",
                             "INT 33 AX=0007 CX=0000 DX=026F",
                             "INT 33 AX=0008 CX=0000 DX=01C9",
                             "DOS 48 00000400",  // the pointer images
                             "DOS 3D data",
                             "DOS 3F",
                             "DOS 3E",
                             "OUT 0043 36",
                             "OUT 0040 99",
                             "OUT 0040 91",
                             "DOS 48 0004B320",  // the two frames of 308,000 bytes
                             "DOS 48 0004B320",
                             "DOS 48 00001388",  // the font's block
                             "DOS 3D data",
                             "DOS 3F",
                             "DOS 3E",
                             "DOS 3D data",  // the common resources
                             "DOS 3F",
                             "DOS 3E",
                             "DOS 3D data",  // page 0
                             "DOS 3F",
                             "DOS 3E",
                             "DOS 35 1C",
                             "DOS 25 1C",
                             "OUT 03C8",  // showPage: the palette blacked out first
                             "INT 10 AX=4F05",
                         });
    // Nothing of the pointer runs before the handler is installed.
    const size_t installed = findLine(lines, "DOS 25 1C");
    EXPECT_EQ(findLine(lines, "INT 33 AX=0003"), lines.size());
    EXPECT_EQ(machine.modeNumber(), 0x101);
    // Port 0040 took the low byte 99, then the high byte 91. 0x9199 is 37,273, and the PC timer's
    // 1,193,182 Hz divided by it gives about 32 ticks a second.
    EXPECT_EQ(machine.timerDivisor(), 0x9199);

    machine.runTicks(3);
    const std::vector<std::string> later = machine.traceLines();
    int polls = 0;
    // The new copy of the trace repeats the start-up lines first, so the index found in lines
    // still points at the installation.
    for (size_t i = installed; i < later.size(); ++i) {
        polls += startsWith(later[i], "INT 33 AX=0003") ? 1 : 0;
    }
    EXPECT_EQ(polls, 3);
    // Each tick woke the main loop's key test, which found none.
    EXPECT_LT(findLine(later, "DOS 0B -> 00", installed), later.size());
    EXPECT_EQ(machine.endOfInterrupts(), 3u);
}

struct FailureCase {
    const char* name;
    // With missing, no file is written. With stamped, the file keeps the stamp writeFile leaves,
    // which must pass the file test for the later failures to be reached. With restamped, it is
    // set to expectedDataTime plus stampOffset.
    enum class Book { missing, stamped, restamped } book;
    int32_t stampOffset;  // seconds added to expectedDataTime for restamped
    bool vesa;
    bool mouse;
    uint32_t heapBytes;
    const char* output;
    const char* failsAfter;  // the trace line after which the undoing starts ("" for all)
    std::vector<std::string> undoing;
    // A 0 here or in divisorAfter means that the value read before the start must still hold.
    uint8_t modeAfter;
    uint16_t divisorAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FailureCase's
// namespace; without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr uint32_t ENOUGH = 64u << 20;
// Two counter bytes of FF give the divisor FFFF. The tick rate goes back before text mode 3 is
// set, and the final FF is exit status 255.
const std::vector<std::string> TICK_RATE_THEN_TEXT_MODE = {
    "OUT 0043 36", "OUT 0040 FF", "OUT 0040 FF", "INT 10 AX=0003", "DOS 4C FF"};

class StartUpFailureTest : public MainRoutineTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartUpFailureTest, WritesItsLinesUndoesWhatWasChangedAndEndsWith255) {
    const FailureCase& c = GetParam();
    if (c.book != FailureCase::Book::missing) {
        writeBook();
    }
    if (c.book == FailureCase::Book::restamped) {
        restamp(expectedDataTime + c.stampOffset);
    }
    settings.vesaPresent = c.vesa;
    settings.mousePresent = c.mouse;
    settings.heapBytes = c.heapBytes;
    platform::Machine machine(settings);
    const uint8_t modeBefore = machine.videoMode();
    const uint16_t divisorBefore = machine.timerDivisor();

    machine.start(folioMain);

    EXPECT_EQ(machine.waitForExit(), 255);
    EXPECT_EQ(machine.standardOutput(), c.output);
    const std::vector<std::string> lines = machine.traceLines();
    // machineChangesAfter falls back to the whole trace when the marker is absent, so its presence
    // is checked first. An empty marker asks for the whole trace on purpose.
    if (*c.failsAfter != '\0') {
        ASSERT_LT(findLine(lines, c.failsAfter), lines.size()) << c.failsAfter;
    }
    expectLinesStartWith(machineChangesAfter(lines, c.failsAfter), c.undoing);
    // These cases all end before the handler is installed, so a vector write anywhere in the trace
    // is an error.
    EXPECT_EQ(findLine(lines, "DOS 25"), lines.size()) << "the tick vector is never touched";
    EXPECT_EQ(machine.videoMode(), c.modeAfter == 0 ? modeBefore : c.modeAfter);
    EXPECT_EQ(machine.timerDivisor(), c.divisorAfter == 0 ? divisorBefore : c.divisorAfter);
}

// The heap sizes follow the order of allocation: 1,024 bytes of pointer images, then two frames of
// 308,000. 200,000 fails at the first frame, 400,000 has room for one (309,024 in use) but not two
// (617,024), and 512 is too small even for the images. The 512 case, like the missing mouse, still
// gets as far as setting the tick rate, which must then be undone; a missing VESA mode ends the
// run before that. DOS file times count in steps of two seconds, so the late stamp is a full step
// off.
INSTANTIATE_TEST_SUITE_P(
    Paths, StartUpFailureTest,
    ::testing::Values(
        FailureCase{"DataMissing",
                    FailureCase::Book::missing,
                    0,
                    true,
                    true,
                    ENOUGH,
                    "\nProgram is corrupted. \n",
                    "",
                    {"DOS 4C FF"},
                    0,
                    0},
        FailureCase{"StampTwoSecondsLate",
                    FailureCase::Book::restamped,
                    2,
                    true,
                    true,
                    ENOUGH,
                    "\nProgram is corrupted. \n",
                    "",
                    {"DOS 4C FF"},
                    0,
                    0},
        FailureCase{"StampOneSecondEarly",
                    FailureCase::Book::restamped,
                    -1,
                    true,
                    true,
                    ENOUGH,
                    "\nProgram is corrupted. \n",
                    "",
                    {"DOS 4C FF"},
                    0,
                    0},
        FailureCase{"NoVesa",
                    FailureCase::Book::stamped,
                    0,
                    false,
                    true,
                    ENOUGH,
                    "\nSvga initalization failed. \nProgram uses vesa mode $101. (640x480x8b) \n",
                    "INT 10 AX=4F02",
                    {"INT 10 AX=0003", "DOS 4C FF"},
                    3,
                    0},
        FailureCase{"NoMouse", FailureCase::Book::stamped, 0, true, false, ENOUGH,
                    "\nMouse initalization failed. \n", "OUT 0040 91", TICK_RATE_THEN_TEXT_MODE, 3,
                    0xFFFF},
        FailureCase{"NoFrameBuffer", FailureCase::Book::stamped, 0, true, true, 200000, "",
                    "OUT 0040 91", TICK_RATE_THEN_TEXT_MODE, 3, 0xFFFF},
        FailureCase{"OneFrameBufferOnly", FailureCase::Book::stamped, 0, true, true, 400000, "",
                    "OUT 0040 91", TICK_RATE_THEN_TEXT_MODE, 3, 0xFFFF},
        FailureCase{"NoRoomForThePointerImages", FailureCase::Book::stamped, 0, true, true, 512, "",
                    "OUT 0040 91", TICK_RATE_THEN_TEXT_MODE, 3, 0xFFFF}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
        // Becomes the last part of the test's name, so case names must be unique and free of
        // spaces and punctuation.
        return std::string(param.param.name);
    });

TEST_F(MainRoutineTest, ShutsDownInOrderAndLeavesTheKeyWaiting) {
    writeBook();
    platform::Machine machine(settings);
    machine.start(folioMain);
    ASSERT_TRUE(machine.waitUntilIdle());
    ASSERT_TRUE(machine.enterKey(ESCAPE_KEY));

    EXPECT_EQ(machine.waitForExit(), 0);

    const std::vector<std::string> lines = machine.traceLines();
    expectLinesStartWith(
        machineChangesAfter(lines, "DOS 0B"),
        {"DOS 25 1C", "OUT 0043 36", "OUT 0040 FF", "OUT 0040 FF", "INT 10 AX=0003", "DOS 4C 00"});
    // Searches the full trace, since the DOS 49 calls that free memory are filtered out above; two
    // of them must come before text mode returns.
    expectInOrder(lines, {"DOS 25 1C", "DOS 49", "DOS 49", "INT 10 AX=0003"});
    EXPECT_EQ(savedTickVector.offset, machine.biosTickVector().offset);
    // DOS 0B asks whether a key is waiting without taking it, so the key is still in the buffer
    // after the program ends.
    EXPECT_EQ(machine.keysInBuffer(), (std::vector<uint16_t>{ESCAPE_KEY}));
    EXPECT_EQ(machine.videoMode(), 3);
    EXPECT_EQ(machine.timerDivisor(), 0xFFFF);
}

TEST_F(MainRoutineTest, AKeyTypedBeforeTheRunEndsItAtTheFirstPass) {
    writeBook();
    platform::Machine machine(settings);
    // Entered before the start, so the key is already waiting when the main loop makes its first
    // test.
    ASSERT_TRUE(machine.enterKey(Q_KEY));
    machine.start(folioMain);

    EXPECT_EQ(machine.waitForExit(), 0);

    const std::vector<std::string> lines = machine.traceLines();
    int keyTests = 0;
    for (const std::string& line : lines) {
        keyTests += startsWith(line, "DOS 0B") ? 1 : 0;
    }
    EXPECT_EQ(keyTests, 1);
    // The first DOS 25 1C installs the handler and the second puts the old vector back. The page
    // is still shown in between, as the key is looked for after that.
    expectInOrder(lines, {"DOS 25 1C", "INT 10 AX=4F05", "DOS 0B", "DOS 25 1C", "INT 10 AX=0003"});
    EXPECT_EQ(machine.keysInBuffer(), (std::vector<uint16_t>{Q_KEY}));
}

}  // namespace
