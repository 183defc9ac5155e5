// Ending the viewer through its own path: SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// every other signal that would end the process from outside (SIGUSR1,
// SIGALRM, SIGXCPU, a real-time signal, ...), a window close, a trace that cannot be written or the
// end of a script put a key into the keyboard buffer; if the viewer has not ended 3 s later, the
// host ends the process with status 1. The first such signal is kept, so
// that the run can end with 128 + its number.
//
// The signals are taken by sigtimedwait on the supervisor's own thread, so no
// signal handler runs on the machine's processor, and the thread wakes only
// for its own signals (a signalfd's poll would wake on every tick the
// process receives). blockTerminationSignals must be called before the
// machine and every other thread exist, so that all threads inherit the
// blocked mask.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace host {

constexpr std::chrono::seconds END_GRACE{3};

// Blocks the signals that end the viewer in the calling thread (and what it
// starts later), and ignores SIGPIPE and SIGXFSZ: a closed pipe or a
// file-size limit is a write error. Called first thing: a signal that comes
// before the supervisor waits for it stays pending until then.
void blockTerminationSignals();

// Starts a thread with every signal blocked: the host's threads never take
// the machine's tick. The name (15 characters at most) is what per-thread
// figures and debuggers show.
std::thread startHostThread(const char* name, std::function<void()> body);

class EndSupervisor {
  public:
    // enterEndKey puts the key into the running viewer's buffer; it returns
    // false when no viewer runs (nothing to wait for then).
    explicit EndSupervisor(std::function<bool()> enterEndKey);
    ~EndSupervisor();
    EndSupervisor(const EndSupervisor&) = delete;
    EndSupervisor& operator=(const EndSupervisor&) = delete;

    // From any host thread: the key, and the grace period starts. When no
    // viewer runs, enterEndKey returns false: nothing to wait for.
    void requestEnd(const char* reason);
    // From any thread, even one that holds a lock the key needs: the same,
    // done soon on the supervisor's own thread. reason must live for ever.
    void requestEndSoon(const char* reason);
    // The viewer has ended: no grace period runs any more.
    void viewerEnded();
    // The signal that asked for the end first; 0 when none did.
    int endSignal() const { return endSignal_.load(); }

  private:
    void run();
    void wake();

    std::function<bool()> enterEndKey_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // guarded by mutex_
    const char* reason_ = "";                                        // guarded by mutex_
    std::atomic<bool> stopping_{false};
    std::atomic<const char*> reasonSoon_{nullptr};
    std::atomic<int> endSignal_{0};
    std::thread thread_;
};

}  // namespace host
