#include "host/input_recorder.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace host {
namespace {

// Waits between inputs in ticks; only the last place between two ticks, only
// the left button; a tap stays a press and a release with no wait between.
TEST(InputRecorder, WritesTheInputAsTheViewerSawIt) {
    InputRecorder recorder;
    recorder.move(0, 10, 20);
    recorder.move(0, 11, 21);  // the same tick: replaces the last place
    recorder.buttons(3, 2);    // the right button: not recorded
    recorder.buttons(3, 3);
    recorder.buttons(3, 2);    // a tap within one tick
    recorder.move(5, 11, 21);  // no movement
    recorder.move(5, 300, 200);
    recorder.buttons(9, 1);
    recorder.buttons(9, 1);  // still held
    recorder.buttons(40, 0);
    recorder.snapshot(41, "/tmp/page.png");
    recorder.key(41, *platform::keyWordForName("q"));
    EXPECT_EQ(formatScript(recorder.script(50)),
              "move 11 21\n"
              "wait 3\n"
              "press\n"
              "release\n"
              "wait 2\n"
              "move 300 200\n"
              "wait 4\n"
              "press\n"
              "wait 31\n"
              "release\n"
              "wait 1\n"
              "snapshot /tmp/page.png\n"
              "key q\n"
              "wait 9\n");
    recorder.clear();
    recorder.move(2, 11, 21);  // a new machine: the place counts as new again
    EXPECT_EQ(formatScript(recorder.script(2)), "wait 2\nmove 11 21\n");
}

TEST(InputRecorder, FormattedScriptsParseBackToTheSameCommands) {
    InputRecorder recorder;
    recorder.move(4, -3, 700);
    recorder.buttons(4, 1);
    recorder.buttons(6, 0);
    recorder.key(
        7, platform::keyWordForExtendedKey(platform::ExtendedKey::F5, {}));  // no name: Escape
    recorder.key(8, *platform::keyWordForName("Enter"));
    Script recorded = recorder.script(9);
    auto parsed = parseScript(formatScript(recorded), "/");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    const std::vector<Command>& back = std::get<Script>(parsed).commands;
    ASSERT_EQ(back.size(), recorded.commands.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const Command& a = recorded.commands[i];
        const Command& b = back[i];
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.ticks, b.ticks) << i;
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.y, b.y) << i;
        uint16_t expectedKey =
            a.keyWord == platform::keyWordForExtendedKey(platform::ExtendedKey::F5, {})
                ? platform::ESCAPE_KEY
                : a.keyWord;
        EXPECT_EQ(expectedKey, b.keyWord) << i;
    }
}

}  // namespace
}  // namespace host
