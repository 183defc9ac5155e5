/*
 * Runs a session's viewer again and again on the calling thread, driving each run with the script
 * if there is one, until the session says to quit.
 */
#include "host/headless.h"

#include "host/session.h"

namespace host {

int runHeadless(Session& session) {
    // Each scripted run overwrites this, so the exit status reflects the snapshots of the last
    // run.
    bool snapshotsWritten = true;
    for (;;) {
        session.startViewer();
        if (session.script()) {
            session.machine().waitUntilIdle();
            snapshotsWritten = runScript(*session.script(), session.machine(), session.recorder());
            if (!session.machine().hasEnded()) {
                session.requestEnd("the end of the script");
            }
        }
        int status = session.finishRun();
        Session::Next next = session.afterRun(status);
        if (next == Session::Next::waitForChange) {
            next = session.waitForRequest();
        }
        if (next == Session::Next::quit) {
            // A snapshot not written is a failure even when the viewer ended well.
            return status == 0 && !snapshotsWritten ? 1 : status;
        }
    }
}

}  // namespace host
