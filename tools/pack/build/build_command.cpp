// folio-pack build and folio-pack stamp.
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "content/layout.h"
#include "tools/book/book_writer.h"
#include "tools/book/file_time.h"
#include "tools/input/quoted.h"
#include "tools/output/output_file.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/file_watch.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/picture_cache.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/messages.h"

namespace pack {
namespace {

constexpr int FAULT = FAULT_STATUS;
constexpr int SIGNAL_STATUS_BASE = 128;

int fault(const std::exception& e) {
    sayError(describe(e));
    return FAULT;
}

// What one build is asked: the manifest and where the book goes.
struct BuildRequest {
    std::string manifestPath;
    std::optional<std::string> outputPath;
    BuildOptions options;
    bool progress = false;  // a line per page as it is made
};

// "book/book.toml" for a folder that holds one, the path itself otherwise.
std::string manifestIn(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return (std::filesystem::path(path) / MANIFEST_NAME).string();
    return path;
}

std::string outputFor(const BuildRequest& request, const Manifest& manifest) {
    if (!request.outputPath)
        return manifest.resolve(DATA_FILE_NAME);
    std::error_code error;
    if (std::filesystem::is_directory(*request.outputPath, error))
        return (std::filesystem::path(*request.outputPath) / DATA_FILE_NAME).string();
    return *request.outputPath;
}

std::string clockTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Builds once and says how it went in one line (progress aside): what was
// written, or the error. Returns the files the build read or would read, the
// manifest first, for a watch to follow; *status gets the exit status.
std::vector<std::string> buildOnce(const BuildRequest& request, int* status) {
    auto started = std::chrono::steady_clock::now();
    std::vector<std::string> inputs{request.manifestPath};
    *status = FAULT;
    try {
        Manifest manifest = readManifest(request.manifestPath);
        inputs = manifest.inputs();
        std::string output = outputFor(request, manifest);
        // Before the pictures are read, so that a wrong -o costs no build.
        checkOutputPlace(output, inputs, "",
                         request.outputPath ? ""
                                            : "-o names another place for the book (a file, or a "
                                              "folder to write \"data\" into)");
        BuildOptions options = request.options;
        size_t pageCount = manifest.pages.size();
        if (request.progress) {
            options.pageDone = [&](int page, const std::string& id) {
                std::printf("page %d of %zu: %s\n", page, pageCount, id.c_str());
                std::fflush(stdout);
            };
        }
        book::Book made = buildBook(manifest, options);
        std::vector<uint8_t> bytes = book::serialize(made);
        book::writeFile(output, bytes, inputs);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("wrote %s: %s, %s, at %s in %.1f s\n", output.c_str(),
                    counted(static_cast<int64_t>(made.pages.size()), "page").c_str(),
                    counted(static_cast<int64_t>(bytes.size()), "byte").c_str(),
                    clockTime().c_str(), seconds);
        std::fflush(stdout);
        *status = 0;
    } catch (const std::exception& e) {
        fault(e);
    }
    return inputs;
}

}  // namespace

namespace {

// build --watch runs until a signal that would end the process: taken
// between builds (blocked during one, which finishes or fails whole and
// leaves no temporary), it ends the watch with 128 + its number.
class EndingSignals {
  public:
    EndingSignals() {
        sigemptyset(&set_);
        for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGIO, SIGPWR}) {
            sigaddset(&set_, number);
        }
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
        fd_ = signalfd(-1, &set_, SFD_CLOEXEC);
        if (fd_ < 0) {
            pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
            throw std::runtime_error(std::string("cannot take signals: ") + std::strerror(errno));
        }
    }
    ~EndingSignals() {
        close(fd_);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    int fd() const { return fd_; }
    // The signal that ended the watch.
    int taken() const {
        signalfd_siginfo info{};
        return read(fd_, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

  private:
    sigset_t set_;
    sigset_t previous_;
    int fd_;
};

}  // namespace

const cli::CommandLine& buildLine() {
    static const cli::CommandLine line = [] {
        cli::CommandLine l;
        l.program = "folio-pack build";
        l.operands = "MANIFEST|DIR";
        l.minOperands = 1;
        l.maxOperands = 1;
        l.missingOperand = "build needs a manifest or the folder that holds it";
        l.extraOperand = "one manifest only";
        l.summary =
            "  makes a book from a TOML manifest (DIR: DIR/book.toml) and says in one line\n"
            "  what it wrote\n";
        l.options = {{'o', "output", "OUTPUT",
                      "the book file to write, or a folder to write \"data\" into;\n"
                      "default: \"data\" beside the manifest",
                      "a file or folder name", false, true},
                     {0, "no-dither", "", "quantize true-colour pictures without dithering", ""},
                     {0, "watch", "",
                      "build again whenever the manifest or a file it names changes,\n"
                      "one line each time (what was written, or the error), until\n"
                      "interrupted; folio --watch beside it shows each book",
                      ""}};
        return l;
    }();
    return line;
}

const cli::CommandLine& stampLine() {
    static const cli::CommandLine line = [] {
        cli::CommandLine l;
        l.program = "folio-pack stamp";
        l.operands = "FILE";
        l.minOperands = 1;
        l.maxOperands = 1;
        l.missingOperand = "stamp needs a file";
        l.extraOperand = "stamp takes one file";
        l.summary =
            "  gives a book file the time stamp the viewer checks (a copy that lost it\n"
            "  stops the viewer with \"Program is corrupted.\")\n";
        return l;
    }();
    return line;
}

int buildCommand(Arguments args) {
    auto read = readArguments(buildLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    BuildRequest request;
    request.outputPath = words.value("output");
    request.options.dither = !words.has("no-dither");
    const bool watch = words.has("watch");
    request.manifestPath = manifestIn(words.operands[0]);
    request.progress = !watch && isatty(STDOUT_FILENO) == 1;
    request.options.warn = sayWarning;
    // Said once a session: a watch rebuilding the same picture says it again
    // on no save. What follows the note's manifest line names the picture.
    std::set<std::string> noted;
    request.options.note = [&](const std::string& note) {
        size_t line = note.find(':', request.manifestPath.size() + 1);
        if (noted.insert(note.substr(line == std::string::npos ? 0 : line)).second)
            sayNote(note);
    };
    PictureCache cache(PictureCache::userFolder());
    request.options.cache = &cache;
    int status = FAULT;
    if (!watch) {
        buildOnce(request, &status);
        return status;
    }
    try {
        EndingSignals ending;
        watchFiles([&] { return buildOnce(request, &status); }, ending.fd());
        return SIGNAL_STATUS_BASE + ending.taken();
    } catch (const std::exception& e) {
        return fault(e);
    }
}

int stampCommand(Arguments args) {
    auto read = readArguments(stampLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    std::string path = std::get<cli::Words>(read).operands[0];
    path = bookFileIn(path);
    try {
        // Only a book: a manifest or a picture stamped would seem to be one.
        inspect::readBookFile(path);
        book::stamp(path);
    } catch (const std::runtime_error& e) {
        return fault(e);
    }
    std::printf("stamped %s: last written %s, the time the viewer checks\n", path.c_str(),
                book::timeAsDate(expectedDataTime).c_str());
    return 0;
}

}  // namespace pack
