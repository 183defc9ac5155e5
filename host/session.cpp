/*
 * Carries the viewer through its runs: startViewer starts a machine, finishRun waits for its end
 * and reports, and afterRun tells the front whether to restart, wait or quit. Under --watch,
 * finishRun also keeps the page and the input that led there, and the next startViewer replays
 * that input on a fresh machine. Other threads ask for an end or a restart through flags under
 * mutex_, which also guards the swap of machines. A running viewer is ended by an Escape key,
 * which the supervisor enters through enterEndKey.
 */
#include "host/session.h"

#include <cstdio>
#include <filesystem>
#include <span>

#include "app/main_routine.h"
#include "app/viewer_state.h"
#include "content/layout.h"
#include "content/page_place.h"
#include "host/page_place.h"
#include "host/startup_cause.h"
#include "platform/key_codes.h"
#include "tools/output/output_file.h"

namespace host {

namespace {
constexpr int STARTUP_FAILURE_STATUS = 255;
}

Session::Session(const Options& options, const platform::Settings& settings,
                 std::optional<Script> script)
    : options_(options), settings_(settings), script_(std::move(script)) {
    // --watch needs the input too: replay feeds it to the next machine to find the page again.
    recording_ = options_.record || options_.watch;
    // Its threads block every signal, so it may start before the machine.
    supervisor_ = std::make_unique<EndSupervisor>([this] { return enterEndKey(); });
    settings_.traceFailed = [this](int error) {
        int none = 0;
        // Stores the error only over 0, so the first errno stays and later failures change
        // nothing.
        traceError_.compare_exchange_strong(none, error);
        // On the trace's thread, which a machine being replaced waits for
        // while the session's lock is held: the key comes from the supervisor.
        supervisor_->requestEndSoon("a trace write failure");
    };
    settings_.standardOutputFailed = [this](int error) {
        int none = 0;
        outputError_.compare_exchange_strong(none, error);
    };
    // Under the lock: the supervisor's thread, running already, looks at it.
    auto first = std::make_unique<platform::Machine>(settings_);
    {
        std::lock_guard lock(mutex_);
        machine_ = std::move(first);
        if (endKeyWaiting_) {
            machine_->enterKey(platform::ESCAPE_KEY);
        }
    }
    if (options_.watch) {
        watch_ = std::make_unique<DataWatch>(options_.book, [this] { requestRestart(); });
    }
}

Session::~Session() {
    // The order matters. The watch goes first, since its callback uses the machine and the
    // supervisor; the machine goes before the supervisor, which its trace may still call. The lock
    // is dropped before the supervisor ends, because enterEndKey takes it.
    watch_.reset();
    {
        std::lock_guard lock(mutex_);
        machine_.reset();
    }
    supervisor_.reset();
}

void Session::startMachine(platform::Clock clock) {
    // The first run uses the constructor's machine, so the clock argument counts from the second
    // run on. It goes into a copy: settings_ keeps the clock the user chose, which replay looks at
    // later. The lock hides the moment without a machine from enterEndKey.
    if (started_) {
        std::lock_guard lock(mutex_);
        machine_.reset();
        platform::Settings settings = settings_;
        settings.clock = clock;
        machine_ = std::make_unique<platform::Machine>(settings);
    }
    started_ = true;
    recorder_.clear();
    pageOffsets_ = readPageOffsets(options_.book);
    // A fresh program image: nothing of the previous run's data survives.
    clearViewerState();
    machine_->start(folioMain);
}

bool Session::replay(const Place& place) {
    if (!machine_->waitUntilIdle()) {
        return true;  // the new book fails at start-up: that run says why
    }
    // The replayed input is recorded again, since startMachine has cleared the recorder; the new
    // run's recording is thus complete and can serve the next restart.
    runScript(place.input, *machine_, &recorder_);
    // The page shown is worked out from where the viewer last sought in the file. An offset that
    // belongs to no page compares unequal and counts as a miss.
    if (pages::pageAt(pageOffsets_, machine_->lastFileSeek()) != place.page) {
        return false;
    }
    if (settings_.clock == platform::Clock::real) {
        machine_->switchToRealClock();
    }
    return true;
}

void Session::startViewer() {
    if (!started_ || !place_ || place_->page == 0) {
        startMachine(settings_.clock);
        return;
    }
    const Place place = *place_;
    // Pages count from 0: with five offsets the last page is 4, so a place on page 5 is refused
    // before any replay.
    if (place.page >= static_cast<int>(readPageOffsets(options_.book).size())) {
        std::fprintf(stderr, "folio: the new book has no page %d; back on page 0\n", place.page);
        startMachine(settings_.clock);
        return;
    }
    startMachine(platform::Clock::virtual_);
    if (!replay(place)) {
        std::fprintf(stderr,
                     "folio: the input that led to page %d leads elsewhere in the new book; "
                     "back on page 0\n",
                     place.page);
        // A second fresh machine, as the first has already taken the input; this also clears what
        // the failed replay recorded.
        startMachine(settings_.clock);
    }
}

void Session::moveMouse(int x, int y) {
    if (recording_) {
        recorder_.move(machine_->mouseStatusAnswers(), x, y);
    }
    machine_->moveMouse(x, y);
}

void Session::setMouseButtons(uint16_t mask) {
    if (recording_) {
        recorder_.buttons(machine_->mouseStatusAnswers(), mask);
    }
    machine_->setMouseButtons(mask);
}

void Session::enterKey(uint16_t keyWord) {
    if (recording_) {
        recorder_.key(machine_->mouseStatusAnswers(), keyWord);
    }
    machine_->enterKey(keyWord);
}

void Session::noteScreenshot(uint64_t ticks, const std::string& path) {
    if (recording_) {
        recorder_.snapshot(ticks, path);
    }
}

bool Session::writeRecording() {
    Script recorded = recorder_.script(machine_->mouseStatusAnswers());
    std::string text =
        "# folio's recording: replay it with\n#   folio --headless --clock virtual "
        "--script FILE BOOK\n" +
        formatScript(recorded);
    std::vector<std::string> inputs = {
        (std::filesystem::path(options_.book) / DATA_FILE_NAME).string()};
    if (options_.script) {
        inputs.push_back(*options_.script);
    }
    try {
        output::writeFile(*options_.record,
                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          {inputs});
    } catch (const output::Error& error) {
        std::fprintf(stderr, "folio: the recording is not written: %s\n", error.what());
        return false;
    }
    std::fprintf(stderr, "folio: recorded the input to %s\n", options_.record->c_str());
    return true;
}

int Session::finishRun() {
    int status = machine_->waitForExit();
    supervisor_->viewerEnded();
    if (status == STARTUP_FAILURE_STATUS) {
        std::optional<std::string> cause = dataFileCause(options_.book);
        if (!cause) {
            cause = machineCause(*machine_);
        }
        if (cause) {
            std::fprintf(stderr, "folio: %s\n", cause->c_str());
        }
    } else if (options_.watch) {
        // A book that fails at start-up leaves the place as it was.
        std::optional<int> page = pages::pageAt(pageOffsets_, machine_->lastFileSeek());
        Place place{{}, page.value_or(0)};
        for (const Command& command : recorder_.script(machine_->mouseStatusAnswers()).commands) {
            // Any key ends the viewer, so a replayed key would stop it at once, and a replayed
            // snapshot would write its file again.
            if (command.kind != Command::Kind::key && command.kind != Command::Kind::snapshot) {
                place.input.commands.push_back(command);
            }
        }
        place_ = std::move(place);
    }
    // The recording is written whatever the status, but its failure shows in the status only when
    // that was 0.
    if (options_.record && !writeRecording() && status == 0) {
        status = 1;
    }
    return status;
}

bool Session::enterEndKey() {
    std::lock_guard lock(mutex_);
    // True means a key is entered or kept for the first machine; false means no viewer is left to
    // take one, so the whole session is asked to quit instead.
    if (!machine_) {
        // A signal before the first machine exists: the key waits for it.
        endKeyWaiting_ = true;
        return true;
    }
    if (!machine_->hasEnded()) {
        machine_->enterKey(platform::ESCAPE_KEY);
        return true;
    }
    quitRequested_ = true;
    requested_.notify_all();
    return false;
}

void Session::requestEnd(const char* reason) {
    supervisor_->requestEnd(reason);
}

void Session::requestRestart() {
    {
        std::lock_guard lock(mutex_);
        // Set before the viewer is told to end, so that afterRun finds it. The supervisor is
        // called after the lock is released, because its callback locks the same mutex.
        restartRequested_ = true;
        requested_.notify_all();
        if (!machine_ || machine_->hasEnded()) {
            return;
        }
    }
    supervisor_->requestEnd("the restart for a new \"data\"");
}

Session::Next Session::afterRun(int status) {
    if (!options_.watch) {
        return Next::quit;
    }
    std::lock_guard lock(mutex_);
    // Taking the request clears it, so several changes of "data" during one run lead to one
    // restart.
    if (restartRequested_) {
        restartRequested_ = false;
        return Next::restart;
    }
    // Only a start-up failure is worth waiting on; a viewer that ended in another way ends the
    // session, even under --watch.
    if (quitRequested_ || status != STARTUP_FAILURE_STATUS) {
        return Next::quit;
    }
    std::fprintf(stderr, "folio: waiting for \"data\" to change (--watch)\n");
    return Next::waitForChange;
}

Session::Next Session::waitForRequest() {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a request made before this call is not missed.
    // The quit flag stays set once raised.
    requested_.wait(lock, [this] { return restartRequested_ || quitRequested_; });
    if (quitRequested_) {
        return Next::quit;
    }
    restartRequested_ = false;
    return Next::restart;
}

std::optional<Session::Next> Session::pendingRequest() {
    std::lock_guard lock(mutex_);
    if (quitRequested_) {
        return Next::quit;
    }
    if (restartRequested_) {
        restartRequested_ = false;
        return Next::restart;
    }
    return std::nullopt;
}

bool Session::quitRequested() {
    std::lock_guard lock(mutex_);
    return quitRequested_;
}

}  // namespace host
