// One run of folio: the machine (replaced by a fresh one when --watch sees a
// new "data", which is brought back to the page it showed), the requests to
// end or restart it, the supervisor that turns signals and a failed trace
// into keys, and the recording of the input. The host's front (headless or
// window) drives it from the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/data_watch.h"
#include "host/end_supervisor.h"
#include "host/input_recorder.h"
#include "host/options.h"
#include "host/script.h"
#include "platform/machine.h"

namespace host {

class Session {
  public:
    // Constructs the first machine before any host thread exists.
    Session(const Options& options, const platform::Settings& settings,
            std::optional<Script> script);
    ~Session();

    const Options& options() const { return options_; }
    const std::optional<Script>& script() const { return script_; }

    // Main thread only. The machine of the current run.
    platform::Machine& machine() { return *machine_; }
    // Starts the viewer on the current machine with the viewer's state
    // cleared; on a restart, first replaces the machine by a fresh one and
    // replays at once the input that led to the page shown before (page 0
    // when it no longer leads there).
    void startViewer();
    // After the viewer has ended: its status, with the host's cause of a
    // start-up failure said on standard error; the recording written (a
    // recording not written turns status 0 into 1).
    int finishRun();

    // The window's input into the machine, recorded when asked for.
    void moveMouse(int x, int y);
    void setMouseButtons(uint16_t mask);
    void enterKey(uint16_t keyWord);
    // A screenshot of the screen as it was after that many mouse status
    // answers, written at path: kept in the recording as a snapshot.
    void noteScreenshot(uint64_t ticks, const std::string& path);
    // For a script's input and snapshots; nullptr when nothing is recorded.
    InputRecorder* recorder() { return recording_ ? &recorder_ : nullptr; }

    // From any host thread: Escape into the running viewer and the grace
    // period, or, when none runs, an end to the whole session.
    void requestEnd(const char* reason);
    // From the --watch thread: "data" changed.
    void requestRestart();

    // What the front does after a run has ended.
    enum class Next { restart, waitForChange, quit };
    Next afterRun(int status);
    // Blocks until a restart or an end is requested (headless, between runs).
    Next waitForRequest();
    // Non-blocking form for the window's loop; nullopt while nothing is asked.
    std::optional<Next> pendingRequest();
    bool quitRequested();

    // The signal that ended the session (0: none), and errno of the trace's
    // first failed write (0: none); either ends the viewer through its key.
    int endSignal() const { return supervisor_->endSignal(); }
    int traceError() const { return traceError_.load(); }
    // errno of the book's first text that could not be written to standard
    // output (0: none).
    int outputError() const { return outputError_.load(); }

  private:
    // Where the author was: the input that led there, and the page.
    struct Place {
        Script input;
        int page = 0;
    };

    bool enterEndKey();
    // A fresh machine on the clock given; the viewer started on it.
    void startMachine(platform::Clock clock);
    // Replays the place's input on the virtual clock, then goes on live;
    // false when it does not lead to the place's page.
    bool replay(const Place& place);
    // The recording of the run that ended, as the --record file.
    bool writeRecording();

    Options options_;
    platform::Settings settings_;
    std::optional<Script> script_;
    bool started_ = false;  // main thread
    bool recording_ = false;
    InputRecorder recorder_;
    std::vector<uint32_t> pageOffsets_;  // the current run's book; main thread
    std::optional<Place> place_;         // main thread

    std::mutex mutex_;  // guards machine_ swaps against other threads' keys, and the flags
    std::condition_variable requested_;
    std::unique_ptr<platform::Machine> machine_;
    bool restartRequested_ = false;
    bool quitRequested_ = false;
    bool endKeyWaiting_ = false;  // the end asked for before the first machine

    std::atomic<int> traceError_{0};
    std::atomic<int> outputError_{0};
    // Made before the first machine and ended after the last one, whose trace
    // may still call on it.
    std::unique_ptr<EndSupervisor> supervisor_;
    std::unique_ptr<DataWatch> watch_;
};

}  // namespace host
