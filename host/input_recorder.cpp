/*
 * Turns timed input into a list of script commands, with the time between inputs as waits. Under
 * the lock, a recording method lets waitUntil bring the list up to the input's tick and then adds
 * its command; a move or button state that changes nothing is dropped first. script() hands out a
 * copy, and clear() starts again from tick 0.
 */
#include "host/input_recorder.h"

#include <limits>

namespace host {

namespace {
constexpr uint16_t LEFT_BUTTON = 1;
}

void InputRecorder::waitUntil(uint64_t ticks) {
    // A tick at or before ticks_ adds no wait, so such input lands right after what is already
    // recorded. With ticks_ at 5, input at tick 8 adds a wait of 3.
    while (ticks > ticks_) {
        // A wait holds an int; a run of years would need several.
        uint64_t step = std::min<uint64_t>(ticks - ticks_, std::numeric_limits<int>::max());
        Command wait{};
        wait.kind = Command::Kind::wait;
        wait.ticks = static_cast<int>(step);
        commands_.push_back(wait);
        ticks_ += step;
    }
}

void InputRecorder::move(uint64_t ticks, int x, int y) {
    std::lock_guard lock(mutex_);
    if (position_ == std::pair{x, y}) {
        return;
    }
    waitUntil(ticks);
    // A move still last in the list means waitUntil added nothing: moves to (1, 1) and (2, 2),
    // both at tick 5, leave one move, to (2, 2).
    position_ = {x, y};
    // Only the last place between two polls is ever seen.
    if (!commands_.empty() && commands_.back().kind == Command::Kind::move) {
        commands_.back().x = x;
        commands_.back().y = y;
        return;
    }
    Command move{};
    move.kind = Command::Kind::move;
    move.x = x;
    move.y = y;
    commands_.push_back(move);
}

void InputRecorder::buttons(uint64_t ticks, uint16_t mask) {
    std::lock_guard lock(mutex_);
    bool down = (mask & LEFT_BUTTON) != 0;
    if (down == leftDown_) {
        return;
    }
    waitUntil(ticks);
    leftDown_ = down;
    Command command{};
    command.kind = down ? Command::Kind::press : Command::Kind::release;
    commands_.push_back(command);
}

void InputRecorder::key(uint64_t ticks, uint16_t keyWord) {
    Command command{};
    command.kind = Command::Kind::key;
    command.keyWord = keyWord;
    std::lock_guard lock(mutex_);
    waitUntil(ticks);
    commands_.push_back(command);
}

void InputRecorder::snapshot(uint64_t ticks, const std::string& file) {
    Command command{};
    command.kind = Command::Kind::snapshot;
    command.file = file;
    std::lock_guard lock(mutex_);
    waitUntil(ticks);
    commands_.push_back(std::move(command));
}

Script InputRecorder::script(uint64_t endTicks) const {
    std::lock_guard lock(mutex_);
    Script script;
    script.commands = commands_;
    // The last wait goes into the copy alone; commands_ and ticks_ stay as they are, so recording
    // can go on.
    if (endTicks > ticks_) {
        Command wait{};
        wait.kind = Command::Kind::wait;
        wait.ticks = static_cast<int>(
            std::min<uint64_t>(endTicks - ticks_, std::numeric_limits<int>::max()));
        script.commands.push_back(wait);
    }
    return script;
}

void InputRecorder::clear() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    ticks_ = 0;
    leftDown_ = false;
    position_.reset();
}

}  // namespace host
