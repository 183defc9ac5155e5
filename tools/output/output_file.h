// Where a command may write, and writing there so that nothing is ever half
// replaced: an output is a regular file or a new name in an existing folder,
// never a device, folder, pipe or socket, and never one of the run's own
// inputs. A symbolic link is followed: the file it names is replaced and the
// link stays. The path is followed once (output_place.h): a link swapped
// while the command runs cannot turn the write towards an input. A command
// writing many files does so in a Batch (output_batch.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/output/output_error.h"

namespace output {

struct Options {
    // Files the run reads: the output may be none of them.
    std::vector<std::string> inputs;
    // When set, the file's access and modification times (futimens), set
    // before it takes its name.
    const struct timespec* times = nullptr;
    // False for throwaway output (a script's snapshots): the file still takes
    // its name only when complete, so no reader ever sees it half written,
    // but it is not forced to disk first; a crash of the machine may lose it.
    // Each sync costs milliseconds.
    bool durable = true;
};

// The file that writing to path would replace (the target of a link), once
// path is known to be a place an output may go. Throws Error otherwise.
std::string checkTarget(const std::string& path, const std::vector<std::string>& inputs = {});

// Writes bytes to path: into an unnamed file in the same folder, given its
// name only when complete (and on disk, unless not durable). An existing file keeps its
// permissions; a new one gets 0666 less the umask. Any failure leaves what
// was at path as it was. Throws Error.
void writeFile(const std::string& path, std::span<const uint8_t> bytes,
               const Options& options = {});

// A file written as the run goes (a trace): opened in place for writing and
// emptied, once what was opened is known to be a regular file and none of the
// inputs, also through a hard link. A new one gets 0666 less the umask, and
// goes again when opening it fails after all. The descriptor is the caller's
// to close. Throws Error.
int openInPlace(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace output
