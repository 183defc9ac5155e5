#include "host/session.h"

#include <cstdio>

#include "app/main_routine.h"
#include "host/key_codes.h"
#include "host/startup_cause.h"

namespace host {

namespace {
constexpr int STARTUP_FAILURE_STATUS = 255;
}

Session::Session(const Options& options, const platform::Settings& settings,
                 std::optional<Script> script)
    : options_(options), settings_(settings), script_(std::move(script)) {
    machine_ = std::make_unique<platform::Machine>(settings_);
    supervisor_ = std::make_unique<EndSupervisor>([this] { return enterEndKey(); });
    if (options_.watch) {
        watch_ = std::make_unique<DataWatch>(options_.book, [this] { requestRestart(); });
    }
}

Session::~Session() {
    watch_.reset();
    supervisor_.reset();
    machine_.reset();
}

void Session::startViewer() {
    if (started_) {
        std::lock_guard lock(mutex_);
        machine_.reset();
        machine_ = std::make_unique<platform::Machine>(settings_);
    }
    started_ = true;
    machine_->start(folioMain);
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
    }
    return status;
}

bool Session::enterEndKey() {
    std::lock_guard lock(mutex_);
    if (machine_ && !machine_->hasEnded()) {
        machine_->enterKey(ESCAPE_KEY);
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
    if (restartRequested_) {
        restartRequested_ = false;
        return Next::restart;
    }
    if (quitRequested_ || status != STARTUP_FAILURE_STATUS) {
        return Next::quit;
    }
    std::fprintf(stderr, "folio: waiting for \"data\" to change (--watch)\n");
    return Next::waitForChange;
}

Session::Next Session::waitForRequest() {
    std::unique_lock lock(mutex_);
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
