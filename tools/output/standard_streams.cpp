#include "tools/output/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace output {
namespace {

int earlierError = 0;  // the first failed writeStandardOutput's errno

}  // namespace

void writeStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && earlierError == 0) {
        earlierError = errno;
    }
}

int finishStandardStreams(const char* program, int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int error = flushed ? earlierError : errno;
    const bool failedBefore = std::ferror(stdout) != 0;
    // A descriptor closed by the caller with nothing written to it is no
    // failure; with output pending it failed the flush already.
    errno = 0;
    if (std::fclose(stdout) != 0 && errno != EBADF && error == 0) {
        error = errno;
    }
    if (!flushed || failedBefore || error != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                     error != 0 ? std::strerror(error) : "a write failed");
        status = status == 0 ? 1 : status;
    }
    // Standard error is unbuffered: each message went out at once or failed.
    if (std::ferror(stderr) != 0 && status == 0) {
        status = 1;
    }
    return status;
}

}  // namespace output
