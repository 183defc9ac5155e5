// The end of a program's run: what it wrote to standard output and standard
// error must have arrived. A full disk, a closed descriptor or a device that
// refuses is a failure of the run, never a silent success.
#pragma once

namespace output {

// Flushes and closes standard output and checks both streams. On a failure,
// says so on standard error as "program: cannot write standard output:
// reason" and returns 1 in place of a status of 0; otherwise status.
int finishStandardStreams(const char* program, int status);

}  // namespace output
