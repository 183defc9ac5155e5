// The calls into the system that writing an output makes, each named by what
// it does there. A test or a fuzzer can make any of them fail as the system
// would (a full disk, a file system without unnamed files, a name taken or a
// link swapped between two calls) and see that nothing is lost; a program
// sets no hook and every call runs.
#pragma once

#include <cerrno>

namespace output {

enum class SystemCall {
    openUnnamed,  // the unnamed file beside the output
    openNamed,    // the same where a file system has no unnamed files
    lock,         // the lock a live write holds on its file
    setPermissions,
    write,
    sync,
    setTimes,
    linkFree,  // the file linked to its name, where that held nothing
    link,      // the file's temporary name, to be renamed over the output
    close,
    rename,       // the temporary name over the output
    syncFolder,   // the new name made durable
    openInPlace,  // a trace's file
    statOpened,
    truncate,
};

// Asked before each call: 0 lets it run, an errno value fails it with that.
using FaultHook = int (*)(SystemCall call);
// Null (the default) lets every call run.
void setFaultHook(FaultHook hook);
int injectedFault(SystemCall call);

// Runs call unless the hook fails it, as the system fails one: -1, errno set.
template <class Call>
auto systemCall(SystemCall which, Call&& call) -> decltype(call()) {
    if (const int error = injectedFault(which)) {
        errno = error;
        return -1;
    }
    return call();
}

}  // namespace output
