/*
 * Checks the pc::dos file calls against real files in a scratch folder and against one file served
 * by a callback. The fixture writes a file called data, stamps its time and boots a machine whose
 * settings point at that folder; the tests then open files by bare name. Those calls take no
 * machine argument, so a machine must be booted before them, and the test that needs other
 * settings drops the first machine before it boots again. File contents are computed from the
 * offset, so a test can work out what a read from a given position must return.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int FILE_BYTES = 1000;

// Since 7 is odd, the values repeat after 256 offsets and not sooner: a read displaced by 1 to 255
// bytes gives wrong values. Offset 999 gives 6996, which the cast cuts to 84.
uint8_t patternByte(int offset) {
    return static_cast<uint8_t>(offset * 7 + 3);
}

class DosFilesTest : public MachineTest {
  protected:
    void SetUp() override {
        std::ofstream file(directory_ / "data", std::ios::binary);
        for (int i = 0; i < FILE_BYTES; ++i) {
            file.put(static_cast<char>(patternByte(i)));
        }
        // Closed before the time is set, because buffered bytes written out later would move the
        // time stamp again.
        file.close();
        setTime(directory_ / "data", 946684800);
        auto settings = testSettings();
        settings.directory = directory_.string();
        boot(settings);
    }
    // machine_ belongs to the base class and would outlive folder_, a member of this class.
    // Resetting it here ends the machine while its directory still exists.
    void TearDown() override { machine_.reset(); }
    static void setTime(const fs::path& path, int64_t seconds) {
        // Access and modification time both get the same whole second. A failed assertion here
        // leaves just this helper; the calling test goes on.
        const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                   {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Must stay above directory_, which is initialised from it in order of declaration.
    test_support::ScratchFolder folder_{"dos"};
    fs::path directory_ = folder_.path();
};

TEST_F(DosFilesTest, ReadsSeeksAndReadsShortAtTheEnd) {
    const pc::dos::Handle handle = pc::dos::openFile("data");
    ASSERT_NE(handle, pc::dos::NO_HANDLE);
    EXPECT_FALSE(machine().lastFileSeek());
    std::vector<uint8_t> buffer(2000, 0xEE);
    ASSERT_EQ(pc::dos::read(handle, buffer.data(), 10), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(buffer[i], patternByte(i));
    }
    // 990 of 1000 bytes leaves 10 to read. The first read also filled just indices 0 to 9, so
    // index 10 still holds the 0xEE filler.
    ASSERT_TRUE(pc::dos::seek(handle, 990));
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), 100), 10) << "short read at the end";
    EXPECT_EQ(buffer[9], patternByte(999));
    EXPECT_EQ(buffer[10], 0xEE) << "nothing written past what was read";
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), 100), 0);

    EXPECT_FALSE(pc::dos::seek(handle, -1));
    ASSERT_TRUE(pc::dos::seek(handle, 500));
    // Offsets count from the start of the file. Taken relative to the current 500, -500 would
    // reach 0 and succeed.
    EXPECT_FALSE(pc::dos::seek(handle, -500));
    EXPECT_EQ(machine().lastFileSeek(), 500u) << "the host sees the last seek that moved";
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), 1), 1) << "a failed seek keeps the position";
    EXPECT_EQ(buffer[0], patternByte(500));
    EXPECT_TRUE(pc::dos::seek(handle, 5000)) << "past the end, as DOS allows";
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), 1), 0);
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), -1), -1);
    pc::dos::closeFile(handle);

    // A closed or unknown handle fails everywhere.
    for (pc::dos::Handle bad :
         {handle, pc::dos::NO_HANDLE, pc::dos::Handle{0}, pc::dos::Handle{99}}) {
        // No file is opened between the close and this loop: a freed handle number is given out
        // again, and the closed handle would then be valid.
        int32_t seconds = 0;
        EXPECT_EQ(pc::dos::read(bad, buffer.data(), 1), -1) << bad;
        EXPECT_FALSE(pc::dos::seek(bad, 0)) << bad;
        EXPECT_FALSE(pc::dos::fileTime(bad, &seconds)) << bad;
    }
}

TEST_F(DosFilesTest, FileTimeIsTheLastWriteAndStaysUnchanged) {
    const struct {
        int64_t stamp;
        bool readable;
    } cases[] = {{946684800, true},     {0, true},          {-86400, true},
                 {-2147483648LL, true}, {2147483647, true}, {2147483648LL, false},
                 {4102444800LL, false}};
    for (const auto& c : cases) {
        setTime(directory_ / "data", c.stamp);
        const pc::dos::Handle handle = pc::dos::openFile("data");
        ASSERT_NE(handle, pc::dos::NO_HANDLE);
        // A filler unlike the stamps, so that the case with stamp 0 shows the call really stored a
        // value. The readable cases end at 2147483647, the largest int32_t; one second more must
        // be reported as a failure.
        int32_t seconds = 12345;
        EXPECT_EQ(pc::dos::fileTime(handle, &seconds), c.readable) << c.stamp;
        if (c.readable) {
            EXPECT_EQ(seconds, c.stamp);
        }
        uint8_t byte = 0;
        pc::dos::read(handle, &byte, 1);
        pc::dos::closeFile(handle);
        struct stat after {};
        ASSERT_EQ(stat((directory_ / "data").c_str(), &after), 0);
        EXPECT_EQ(after.st_mtime, c.stamp) << "opening and reading keep the time stamp";
    }
}

// Only a regular file is a file to read: a folder, a FIFO or a device of the
// same name is refused, and so is a missing one.
TEST_F(DosFilesTest, OnlyRegularFilesOpen) {
    fs::create_directory(directory_ / "folder");
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so a
    // wrong open would hang the test.
    ASSERT_EQ(mkfifo((directory_ / "fifo").c_str(), 0600), 0);
    // Making a device node needs privileges; a link to /dev/null does not. With "link" below it
    // shows that the target's type decides, not the link itself.
    fs::create_symlink("/dev/null", directory_ / "device");
    fs::create_symlink("data", directory_ / "link");
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"folder", false},  {"fifo", false}, {"device", false},
                 {"missing", false}, {"", false},     {"link", true}};
    for (const auto& c : cases) {
        const pc::dos::Handle handle = pc::dos::openFile(c.name);
        EXPECT_EQ(handle != pc::dos::NO_HANDLE, c.opens) << c.name;
        if (handle != pc::dos::NO_HANDLE) {
            pc::dos::closeFile(handle);
        }
    }
}

TEST_F(DosFilesTest, FolderNamedDataDoesNotOpen) {
    fs::remove(directory_ / "data");
    fs::create_directory(directory_ / "data");
    EXPECT_EQ(pc::dos::openFile("data"), pc::dos::NO_HANDLE);
    fs::remove(directory_ / "data");
    ASSERT_EQ(mkfifo((directory_ / "data").c_str(), 0600), 0);
    EXPECT_EQ(pc::dos::openFile("data"), pc::dos::NO_HANDLE) << "and the open does not hang";
}

TEST_F(DosFilesTest, HandlesAreReusedAndLimited) {
    std::vector<pc::dos::Handle> handles;
    for (pc::dos::Handle h = pc::dos::openFile("data"); h != pc::dos::NO_HANDLE;
         h = pc::dos::openFile("data")) {
        handles.push_back(h);
        // Ends the loop if the limit on open files is ever lost.
        ASSERT_LT(handles.size(), 100u);
    }
    // With the five standard devices this makes 20, the usual size of a DOS program's handle
    // table.
    ASSERT_EQ(handles.size(), 15u);
    EXPECT_EQ(handles.front(), 5) << "the first after the five standard devices";
    pc::dos::closeFile(handles[3]);
    // The table is full but for the handle just closed, so that number is the one possible answer.
    EXPECT_EQ(pc::dos::openFile("data"), handles[3]);
}

TEST_F(DosFilesTest, ReadsOfEverySizeGiveTheFileInOrder) {
    // Larger than the file's buffer several times over, with reads that start
    // and end inside it, cross it, drain it and go past the end.
    constexpr int BIG_BYTES = 3 * 4096 + 123;
    {
        // The inner block destroys the stream, which writes out its last bytes before the file is
        // opened for reading.
        std::ofstream file(directory_ / "big", std::ios::binary);
        for (int i = 0; i < BIG_BYTES; ++i) {
            file.put(static_cast<char>(patternByte(i)));
        }
    }
    const pc::dos::Handle handle = pc::dos::openFile("big");
    ASSERT_NE(handle, pc::dos::NO_HANDLE);
    std::vector<uint8_t> buffer(BIG_BYTES + 100);
    int position = 0;
    for (int count : {1, 767, 1024, 5000, 2, 4095, 4096, 17, 9000}) {
        // The first six reads reach 10889 of 12411 bytes, so the read of 4096 gets 1522 and the
        // last two get 0.
        const int expected = std::min(count, BIG_BYTES - position);
        ASSERT_EQ(pc::dos::read(handle, buffer.data(), count), expected) << count;
        for (int i = 0; i < expected; ++i) {
            ASSERT_EQ(buffer[i], patternByte(position + i)) << "read of " << count << " byte " << i;
        }
        position += expected;
    }
    EXPECT_EQ(position, BIG_BYTES);
    // A seek back inside what was read, and one far behind it.
    for (int offset : {BIG_BYTES - 10, 100, 4095}) {
        // Three bytes from 4095 cover 4095 to 4097, across a multiple of 4096.
        ASSERT_TRUE(pc::dos::seek(handle, offset));
        ASSERT_EQ(pc::dos::read(handle, buffer.data(), 3), 3);
        EXPECT_EQ(buffer[0], patternByte(offset));
        EXPECT_EQ(buffer[2], patternByte(offset + 2));
    }
    pc::dos::closeFile(handle);
}

}  // namespace

// A file served from memory answers open, seek, read and the file time in
// place of the directory's file of that name; other names still reach the
// directory.
TEST_F(DosFilesTest, AServedFileStandsInForTheDirectorysFile) {
    constexpr int SERVED_BYTES = 9000;  // more than one file buffer
    auto settings = testSettings();
    settings.directory = directory_.string();
    settings.servedFile = platform::ServedFile{
        "data", 795175200, [](int64_t offset, uint8_t* into, int32_t count) {
            // Clamped at 0 because a seek may go past the end. At offset 8990 a request for 100
            // bytes finds 10 left.
            const int64_t left = std::max<int64_t>(0, SERVED_BYTES - offset);
            const auto n = static_cast<int32_t>(std::min<int64_t>(count, left));
            for (int32_t i = 0; i < n; ++i) {
                // 251 does not divide 4096, so data displaced by a whole 4096 bytes shows: the
                // values differ by 80.
                into[i] = static_cast<uint8_t>((offset + i) % 251);
            }
            return n;
        }};
    machine_.reset();
    boot(settings);
    // The temporary stream closes at the end of this statement. The file appears after the boot,
    // so the directory must be searched when a file is opened.
    std::ofstream(directory_ / "other") << "xyz";

    const pc::dos::Handle handle = pc::dos::openFile("data");
    ASSERT_NE(handle, pc::dos::NO_HANDLE);
    int32_t seconds = 0;
    ASSERT_TRUE(pc::dos::fileTime(handle, &seconds));
    // The directory's own data file still exists with time 946684800, so this value must come from
    // the served file.
    EXPECT_EQ(seconds, 795175200);
    std::vector<uint8_t> buffer(SERVED_BYTES, 0xEE);
    ASSERT_EQ(pc::dos::read(handle, buffer.data(), 3), 3);
    // The directory's file has 17 at this offset.
    EXPECT_EQ(buffer[2], 2);
    ASSERT_TRUE(pc::dos::seek(handle, 8990));
    EXPECT_EQ(pc::dos::read(handle, buffer.data(), 100), 10);
    EXPECT_EQ(buffer[0], 8990 % 251);
    EXPECT_EQ(buffer[9], 8999 % 251);
    ASSERT_TRUE(pc::dos::seek(handle, 1));
    // One request from offset 1 to the end, 8999 bytes, longer than two blocks of 4096.
    ASSERT_EQ(pc::dos::read(handle, buffer.data(), SERVED_BYTES), SERVED_BYTES - 1);
    for (int i = 0; i < SERVED_BYTES - 1; ++i) {
        ASSERT_EQ(buffer[static_cast<size_t>(i)], (i + 1) % 251) << "byte " << i + 1;
    }
    pc::dos::closeFile(handle);

    const pc::dos::Handle other = pc::dos::openFile("other");
    ASSERT_NE(other, pc::dos::NO_HANDLE);
    EXPECT_EQ(pc::dos::read(other, buffer.data(), 10), 3);
    EXPECT_EQ(buffer[0], 'x');
    pc::dos::closeFile(other);
}
