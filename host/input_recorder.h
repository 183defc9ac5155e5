// The input of a run as a script: what --record writes and what --watch
// replays after a restart. Time is counted in the viewer's ticks, as the
// mouse driver's status answers: an input recorded after n answers is seen
// by the viewer at answer n + 1, and a replay puts it after "wait" n ticks,
// where the same answer sees it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/script.h"

namespace host {

class InputRecorder {
  public:
    // Each takes the mouse driver's status answers before the input reaches
    // the machine. From any host thread.
    void move(uint64_t ticks, int x, int y);
    void buttons(uint64_t ticks, uint16_t mask);  // only the left button is recorded
    void key(uint64_t ticks, uint16_t keyWord);
    void snapshot(uint64_t ticks, const std::string& file);

    // What has been recorded, with a last wait up to endTicks.
    Script script(uint64_t endTicks) const;
    // Forgets everything: a new machine counts from 0 again.
    void clear();

  private:
    // Under the mutex: a wait up to ticks, if time has passed.
    void waitUntil(uint64_t ticks);

    mutable std::mutex mutex_;
    std::vector<Command> commands_;
    uint64_t ticks_ = 0;  // what the waits so far add up to
    bool leftDown_ = false;
    std::optional<std::pair<int, int>> position_;
};

}  // namespace host
