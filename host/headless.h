// The headless front: no window; the script (if any) runs on the main thread.
#pragma once

namespace host {

class Session;

// Runs the session to its end; the process's exit status.
int runHeadless(Session& session);

}  // namespace host
