// The window front: the machine's screen in an SDL window, the host's mouse
// and keyboard fed into the machine. Runs on the main thread; a script runs
// on a host thread of its own.
//
// It is the folio-window module, which host/window_module.cpp loads only
// when a window is wanted; everything else it calls comes from the folio
// executable.
#pragma once

namespace host {
class Session;
}

// The module's one entry, looked up by this name. Runs the session to its
// end; the process's exit status (2 when no window can be opened, said on
// standard error).
extern "C" int folioRunWindow(host::Session& session);
