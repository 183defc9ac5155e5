// The window front end, loaded from its module (folio-window.so) on the
// first call: a headless run never loads SDL and the display libraries it
// pulls in. The module is looked for beside the folio executable (the build
// tree), then in the installed module folder.
#pragma once

namespace host {

class Session;

// Runs the session in a window to its end; the process's exit status. 2 when
// no window can be opened, the module's absence included (said on standard
// error).
int runWindow(Session& session);

}  // namespace host
