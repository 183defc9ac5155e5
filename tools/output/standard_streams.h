// The end of a program's run: what it wrote to standard output and standard
// error must have arrived. A full disk, a closed descriptor or a device that
// refuses is a failure of the run, never a silent success.
#pragma once

#include <string_view>

namespace output {

// Writes text to standard output. A write that fails there is remembered with
// its reason for finishStandardStreams: a text longer than the stream's
// buffer goes out at once, so nothing is left to fail again at the end.
void writeStandardOutput(std::string_view text);

// Flushes and closes standard output and checks both streams. On a failure,
// says so on standard error as "program: cannot write standard output:
// reason" and returns 1 in place of a status of 0; otherwise status.
int finishStandardStreams(const char* program, int status);

}  // namespace output
