// The window front: the machine's screen in an SDL window, the host's mouse
// and keyboard fed into the machine. Runs on the main thread; a script runs
// on a host thread of its own.
#pragma once

namespace host {

class Session;

// Runs the session to its end; the process's exit status (2 when no window
// can be opened, said on standard error).
int runWindow(Session& session);

}  // namespace host
