#include "host/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "content/layout.h"
#include "host/end_supervisor.h"
#include "host/exit_status.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/script.h"
#include "host/session.h"
#include "host/window_module.h"
#include "tools/input/quoted.h"
#include "tools/output/output_file.h"

namespace host {

namespace {

// A standard stream closed by the caller stays taken, by /dev/null: a file
// opened later (the trace, display memory) must not become the viewer's
// standard output. Which were closed: what folio itself was asked to write
// there (help, the version, a trace on standard error) cannot be written.
struct ClosedStreams {
    bool output = false;
    bool error = false;
};

ClosedStreams holdStandardDescriptors() {
    bool closed[STDERR_FILENO + 1] = {};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lower ones are open by now, so open() gives fd itself.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            closed[fd] = true;
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    return {closed[STDOUT_FILENO], closed[STDERR_FILENO]};
}

int closedOutput() {
    std::fprintf(stderr, "folio: cannot write standard output: %s\n", std::strerror(EBADF));
    return 1;
}

// Why BOOK is neither a folder nor a file named "data" (bookFolder).
std::string whyNoBook(const std::string& book) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(book, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return book + " does not exist (BOOK is a book's folder or its file \"data\")";
    }
    if (status.type() == std::filesystem::file_type::none && error) {
        return book + ": " + error.message();
    }
    return book + " is neither a folder nor a file named \"data\" (BOOK is a book's folder or " +
           "its file \"data\")";
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "folio: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'folio --help'.\n");
    return USAGE_STATUS;
}

}  // namespace

int runFolio(const std::vector<std::string>& args) {
    // First: a signal from here on waits for the supervisor, which ends the
    // viewer with it, however early it came. Every thread started later, the
    // machine's included, inherits the blocked mask.
    blockTerminationSignals();
    const ClosedStreams closed = holdStandardDescriptors();
    ParsedCommandLine parsed = parseOptions(args);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(helpText().c_str(), stdout);
        return closed.output ? closedOutput() : 0;
    }
    if (std::holds_alternative<ShowVersion>(parsed)) {
        std::printf("folio %s\n", FOLIO_VERSION);
        return closed.output ? closedOutput() : 0;
    }
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        return usageError(error->message);
    }
    Options options = std::get<Options>(parsed);

    std::optional<std::string> folder = bookFolder(options.book);
    if (!folder) {
        return usageError(whyNoBook(options.book));
    }
    options.book = *folder;
    if (std::error_code error;
        options.shots && !std::filesystem::is_directory(*options.shots, error)) {
        return usageError("--shots " + *options.shots + " is not a folder");
    }
    // What the run reads, over which no output of it may go.
    std::vector<std::string> inputs = {
        (std::filesystem::path(options.book) / DATA_FILE_NAME).string()};
    if (options.script) {
        inputs.push_back(*options.script);
    }
    if (options.record) {
        try {
            output::checkTarget(*options.record, inputs);
        } catch (const output::Error& error) {
            return usageError(std::string("--record: ") + error.what());
        }
    }
    if (options.watch && options.script) {
        return usageError(
            "--watch restarts the viewer and --script drives one run; use one of them");
    }

    std::optional<Script> script;
    if (options.script) {
        auto loaded = loadScript(*options.script, std::filesystem::current_path().string());
        if (auto* error = std::get_if<ScriptError>(&loaded)) {
            if (error->line == 0) {
                return usageError("script " + error->message);
            }
            return usageError("script " + input::escaped(*options.script) + ", line " +
                              std::to_string(error->line) + ": " + error->message);
        }
        script = std::get<Script>(std::move(loaded));
    }

    platform::Settings settings;
    settings.vesaPresent = !options.noVesa;
    settings.mousePresent = !options.noMouse;
    settings.heapBytes = options.heapBytes;
    settings.clock =
        options.clock == ClockChoice::virtual_ ? platform::Clock::virtual_ : platform::Clock::real;
    settings.directory = options.book;
    settings.standardOutputFd = STDOUT_FILENO;
    if (options.trace) {
        if (*options.trace == "-") {
            if (closed.error) {
                return 1;  // nowhere to write the trace, nor to say so
            }
            settings.traceFd = STDERR_FILENO;
        } else {
            try {
                settings.traceFd = output::openInPlace(*options.trace, inputs);
            } catch (const output::Error& error) {
                return usageError(std::string("--trace: ") + error.what());
            }
        }
    }

    int status;
    try {
        Session session(options, settings, std::move(script));
        status = options.headless ? runHeadless(session) : runWindow(session);
        if (int error = session.traceError()) {
            std::fprintf(stderr, "folio: cannot write the trace to %s: %s\n",
                         *options.trace == "-" ? "standard error" : options.trace->c_str(),
                         std::strerror(error));
            status = 1;
        } else if (int signal = session.endSignal()) {
            // An interrupted run, told apart from one the viewer ended itself.
            status = SIGNAL_STATUS_BASE + signal;
        }
        if (int error = session.outputError()) {
            std::fprintf(stderr, "folio: cannot write standard output: %s\n", std::strerror(error));
            status = status == 0 ? 1 : status;
        }
    } catch (const std::system_error& error) {
        // A thread, a timer or memory the machine needs: the viewer cannot start.
        std::fprintf(stderr, "folio: cannot start the viewer: %s\n", error.what());
        status = STARTUP_FAILURE_STATUS;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "folio: cannot start the viewer: out of memory\n");
        status = STARTUP_FAILURE_STATUS;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "folio: %s\n", error.what());
        status = 1;
    }
    if (settings.traceFd > STDERR_FILENO) {
        close(settings.traceFd);
    }
    return status;
}

}  // namespace host
