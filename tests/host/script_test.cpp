/*
 * Checks the script language from both ends: text is parsed into commands or into an error with a
 * line number, and commands are formatted into text that must parse back the same. Fixed tables
 * cover the grammar and the messages, loadScript() is tried on things that are not ordinary files,
 * and the last two tests send awkward and random commands through formatScript() and
 * parseScript(). Relative snapshot names are resolved against the fixture's scratch folder.
 */
#include "host/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/key_codes.h"
#include "tests/support/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A folder of its own per test, with a subfolder for snapshots.
class ScriptTest : public ::testing::Test {
  protected:
    // The parser refuses a snapshot whose folder does not exist, so the folder must be there
    // before a script names it.
    void SetUp() override { fs::create_directories(base_ / "shots"); }

    // For texts that must parse. An error is reported with its line, and an empty script is
    // returned so that the caller's own check on the number of commands fails next.
    Script parsed(const std::string& text) {
        auto result = parseScript(text, base_.string());
        if (auto* error = std::get_if<ScriptError>(&result)) {
            ADD_FAILURE() << "line " << error->line << ": " << error->message;
            return {};
        }
        return std::get<Script>(result);
    }

    // Declared before base_, which is initialised from it; members are initialised in the order of
    // declaration.
    test_support::ScratchFolder folder_{"script"};
    fs::path base_ = folder_.path();
};

TEST_F(ScriptTest, EveryCommandWithItsLineAndArguments) {
    Script script = parsed(
        "# a demonstration\n"
        "\n"
        "wait 3\n"
        "  move 320 -5   # off the top: the driver clamps\n"
        "press\n"
        "release\r\n"
        "key\n"
        "key a\n"
        "\tkey Enter\n"
        "key ?\n"
        "snapshot shots/page one.png\n"
        "snapshot " +
        base_.string() + "/shots/../x.png");
    using K = Command::Kind;
    struct Expected {
        K kind;
        int line;
        int ticks, x, y;
        uint16_t keyWord;
        std::string file;
    };
    // Fields a command does not use are expected to be zero or empty. A key command with no name
    // means Escape, 0x011B. The blank inside a file name is kept, and the path through shots/..
    // comes back shortened to x.png in the base folder.
    const Expected expected[] = {
        {K::wait, 3, 3, 0, 0, 0, ""},
        {K::move, 4, 0, 320, -5, 0, ""},
        {K::press, 5, 0, 0, 0, 0, ""},
        {K::release, 6, 0, 0, 0, 0, ""},
        {K::key, 7, 0, 0, 0, 0x011B, ""},
        {K::key, 8, 0, 0, 0, 0x1E61, ""},
        {K::key, 9, 0, 0, 0, 0x1C0D, ""},
        {K::key, 10, 0, 0, 0, 0x353F, ""},
        {K::snapshot, 11, 0, 0, 0, 0, (base_ / "shots/page one.png").string()},
        {K::snapshot, 12, 0, 0, 0, 0, (base_ / "x.png").string()},
    };
    // Ends the test on a different count, because the loop indexes both lists.
    ASSERT_EQ(script.commands.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Command& got = script.commands[i];
        const Expected& want = expected[i];
        EXPECT_EQ(got.kind, want.kind) << "command " << i;
        EXPECT_EQ(got.line, want.line) << "command " << i;
        EXPECT_EQ(got.ticks, want.ticks) << "command " << i;
        EXPECT_EQ(got.x, want.x) << "command " << i;
        EXPECT_EQ(got.y, want.y) << "command " << i;
        EXPECT_EQ(got.keyWord, want.keyWord) << "command " << i;
        EXPECT_EQ(got.file, want.file) << "command " << i;
    }
}

TEST_F(ScriptTest, CommentsStartAtLineStartOrAfterABlank) {
    // In the first name no blank stands before the mark, so it belongs to the name. In the next
    // two a blank or a tab comes first, and the name ends before that blank.
    Script script = parsed(
        "snapshot shots/a#b.png\n"
        "snapshot shots/c.png #d.png\n"
        "snapshot shots/e.png\t# f\n"
        "#snapshot shots/g.png\n");
    ASSERT_EQ(script.commands.size(), 3u);
    EXPECT_EQ(script.commands[0].file, (base_ / "shots/a#b.png").string());
    EXPECT_EQ(script.commands[1].file, (base_ / "shots/c.png").string());
    EXPECT_EQ(script.commands[2].file, (base_ / "shots/e.png").string());
    // Without a blank the mark is part of the argument, and 3#4 is not a whole number.
    auto wrong = parseScript("wait 3#4", base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(wrong));
}

TEST_F(ScriptTest, EmptyAndCommentOnlyScriptsHaveNoCommands) {
    EXPECT_TRUE(parsed("").commands.empty());
    EXPECT_TRUE(parsed("\n  \n# nothing\n\t# still nothing\n").commands.empty());
}

TEST_F(ScriptTest, ErrorsNameTheLineAndWhatIsWrong) {
    struct Case {
        std::string text;
        int line;
        std::string saying;
    };
    const Case cases[] = {
        {"jump 3", 1, "unknown command \"jump\""},
        {"Wait 3", 1, "unknown command \"Wait\""},
        {"wait 1\n\nwait", 3, "wait takes one whole number of ticks, 1 or more"},
        {"wait 0", 1, "1 or more"},
        {"wait -2", 1, "1 or more"},
        {"wait 2.5", 1, "1 or more"},
        {"wait 99999999999", 1, "1 or more"},
        {"wait 1 2", 1, "1 or more"},
        {"# ok\nmove 1", 2, "move takes two whole numbers"},
        {"move 1 2 3", 1, "move takes two whole numbers"},
        {"move a 2", 1, "move takes two whole numbers"},
        {"press now", 1, "press takes nothing after it"},
        {"release 1", 1, "release takes nothing after it"},
        {"key a b", 1, "not several"},
        {"key Esc", 1, "no key makes \"Esc\""},
        {"key \xC3\xA9", 1, "no key makes"},
        {"snapshot", 1, "snapshot takes a file"},
        {"snapshot   # no file", 1, "snapshot takes a file"},
        {"wait 1\nsnapshot missing/x.png", 2, "no folder"},
        // A name cut at a NUL would name another file.
        {std::string("wait 1\nsnapshot shots/a\0b.png", 29), 2,
         "the line holds a NUL byte: \"snapshot shots/a\\x00b.png\""},
        // What a message repeats is cut and escaped: it stays one short line.
        {"\x1b[2J\x1b]0;owned\x07 1", 1, "unknown command \"\\x1B[2J\\x1B]0;owned\\x07\""},
        {"key " + std::string(200, 'k'), 1, "no key makes \"" + std::string(80, 'k') + "\"... ("},
        {"wait 1\nwait " + std::string(MAX_SCRIPT_LINE_BYTES - 5, '1'), 2,
         "wait takes one whole number"},
        {"wait 1\nwait " + std::string(MAX_SCRIPT_LINE_BYTES - 4, '1'), 2,
         "the line is longer than 16384 bytes: \"wait " + std::string(75, '1') + "\"..."},
    };
    for (const Case& c : cases) {
        auto result = parseScript(c.text, base_.string());
        auto* error = std::get_if<ScriptError>(&result);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_NE(error->message.find(c.saying), std::string::npos)
            << c.text.substr(0, 100) << ": got \"" << error->message << "\"";
        // Holds for every case, however long the input: the message stays short and carries no raw
        // line break or escape byte that could disturb a terminal.
        EXPECT_LT(error->message.size(), 200u) << error->message;
        EXPECT_EQ(error->message.find_first_of("\n\x1b"), std::string::npos) << error->message;
    }
}

TEST_F(ScriptTest, UnreadableFilesAreErrorsBeforeAnyLine) {
    auto missing = loadScript((base_ / "none.txt").string(), base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(missing));
    EXPECT_EQ(std::get<ScriptError>(missing).line, 0);

    auto folder = loadScript((base_ / "shots").string(), base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(folder));
    EXPECT_NE(std::get<ScriptError>(folder).message.find("folder"), std::string::npos);

    // Never waited on: no writer ever comes to the FIFO.
    ASSERT_EQ(mkfifo((base_ / "fifo").c_str(), 0644), 0);
    auto fifo = loadScript((base_ / "fifo").string(), base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(fifo));
    EXPECT_EQ(std::get<ScriptError>(fifo).message,
              (base_ / "fifo").string() + ": a named pipe, not a file");
    // Reading this device never reaches an end, so it has to be refused by its type and not by the
    // amount read.
    auto device = loadScript("/dev/zero", base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(device));
    EXPECT_EQ(std::get<ScriptError>(device).message, "/dev/zero: a device, not a file");

    // A day of recording loads; a file past the bound is refused unread.
    {
        // The inner block closes the stream, so its text is written out before the file is
        // resized.
        std::ofstream large((base_ / "large.txt").string());
        large << "wait 1\n";
    }
    // Grows the file to one byte over the limit without writing the content; the added part reads
    // as NUL bytes. The error expected is the one about size, not the one about a NUL in a line.
    fs::resize_file(base_ / "large.txt", MAX_SCRIPT_BYTES + 1);
    auto large = loadScript((base_ / "large.txt").string(), base_.string());
    ASSERT_TRUE(std::holds_alternative<ScriptError>(large));
    EXPECT_EQ(
        std::get<ScriptError>(large).message,
        (base_ / "large.txt").string() + ": too large for a script (more than 67108864 bytes)");

    std::ofstream((base_ / "good.txt").string()) << "wait 2\nkey\n";
    auto good = loadScript((base_ / "good.txt").string(), base_.string());
    ASSERT_TRUE(std::holds_alternative<Script>(good));
    EXPECT_EQ(std::get<Script>(good).commands.size(), 2u);
}

// The names a recording may meet, written so that the reader reads each back
// exactly: a line break, a comment mark after a blank, blanks at the ends,
// quotes, escapes' own backslash, bytes that are not UTF-8.
TEST_F(ScriptTest, EverySnapshotNameIsReadBackAsItWasWritten) {
    // Several names would be changed if written plainly: a trailing blank would be trimmed, a
    // carriage return at the end would pass for part of the line ending, and a blank followed by
    // the comment mark would cut the name. The name with a literal backslash, x and 41 must not
    // come back as the letter A.
    for (const std::string name :
         {"plain.png", "a b.png", "two\nlines.png", "a #b.png", "#first.png", " lead.png",
          "trail.png ", "tab\t.png", "\"quoted\"", "\"half.png", "back\\slash.png", "\\x41.png",
          "bell\a.png", "\xFF\xFEnot-utf8.png", "\xC2\x85next-line.png", "caf\xC3\xA9.png", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(name));
        Script script;
        script.commands.push_back({});
        script.commands[0].kind = Command::Kind::snapshot;
        script.commands[0].file = (base_ / "shots" / name).string();
        const std::string text = formatScript(script);
        // One command must take one line, so a line break inside a name has to be written as an
        // escape.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        Script back = parsed(text);
        ASSERT_EQ(back.commands.size(), 1u) << text;
        EXPECT_EQ(back.commands[0].file, script.commands[0].file) << text;
    }
}

// parse(format(script)) gives the script back for random scripts of every
// command, snapshot names of random bytes among them (a key with no name
// in a script comes back as Escape, as formatScript says).
TEST_F(ScriptTest, AFormattedScriptParsesBackToItself) {
    // A fixed seed gives the same scripts on each run, so a failure can be repeated.
    std::mt19937 random(20261220);
    // Kinds are drawn as numbers and cast, which relies on the values 0 to 5 all being command
    // kinds; a kind added beyond them would not be drawn until the range grows. Bytes start at 1
    // because a line with a NUL is refused.
    std::uniform_int_distribution<int> kind(0, 5), number(-5000, 5000), ticks(1, 100000),
        byte(1, 255), length(1, 40), keyWord(0, 0xFFFF);
    for (int round = 0; round < 2000; ++round) {
        Script script;
        // The remainder gives 0 to 11 commands, so empty scripts are tried too: a draw of 12, 24
        // or 36 gives one.
        for (int i = 0, n = length(random) % 12; i < n; ++i) {
            // All fields start at zero, so those a kind does not use can be compared along with
            // the rest.
            Command command{};
            command.kind = static_cast<Command::Kind>(kind(random));
            switch (command.kind) {
                case Command::Kind::wait:
                    command.ticks = ticks(random);
                    break;
                case Command::Kind::move:
                    command.x = number(random);
                    command.y = number(random);
                    break;
                case Command::Kind::key:
                    // Any 16-bit word may come up, including those no key name stands for; the
                    // comparison below allows for that.
                    command.keyWord = static_cast<uint16_t>(keyWord(random));
                    break;
                case Command::Kind::snapshot: {
                    std::string name;
                    // The two dot names are drawn again because the parser shortens paths, and
                    // they would come back as a different path. The empty name only starts the
                    // loop, since at least one byte is drawn.
                    while (name.empty() || name == "." || name == "..") {
                        name.clear();
                        for (int j = length(random); j > 0; --j) {
                            const char c = static_cast<char>(byte(random));
                            // A slash would split the name into folders that do not exist, and at
                            // the start it would replace the whole path when joined.
                            name += c == '/' ? '_' : c;
                        }
                    }
                    command.file = (base_ / "shots" / name).string();
                    break;
                }
                // Press and release carry no arguments.
                default:
                    break;
            }
            script.commands.push_back(command);
        }
        const std::string text = formatScript(script);
        Script back = parsed(text);
        // The counts must agree before the commands are compared pair by pair.
        ASSERT_EQ(back.commands.size(), script.commands.size()) << text;
        for (size_t i = 0; i < back.commands.size(); ++i) {
            const Command& a = script.commands[i];
            const Command& b = back.commands[i];
            SCOPED_TRACE(text);
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.ticks, b.ticks);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.file, b.file);
            if (a.kind == Command::Kind::key) {
                // A word without a name cannot be written as itself, so Escape is expected in its
                // place; a named one must come back unchanged.
                EXPECT_EQ(b.keyWord,
                          platform::nameForKeyWord(a.keyWord) ? a.keyWord : platform::ESCAPE_KEY);
            }
        }
    }
}

}  // namespace
}  // namespace host
