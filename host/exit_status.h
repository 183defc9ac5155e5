// folio's exit statuses, one table for the help that lists them and for the
// test that holds the manual page to them.
#pragma once

#include <csignal>

namespace host {

constexpr int HOST_FAILURE_STATUS = 1;
constexpr int USAGE_STATUS = 2;
// A run ended by a signal: 128 + the signal's number, as a shell reports it.
constexpr int SIGNAL_STATUS_BASE = 128;
constexpr int STARTUP_FAILURE_STATUS = 255;

struct ExitStatus {
    int code;
    const char* meaning;
};

inline constexpr ExitStatus EXIT_STATUSES[] = {
    {0, "the viewer ended: a key, a closed window, the end of the script"},
    {HOST_FAILURE_STATUS, "a snapshot, the recording or the trace cannot be written"},
    {USAGE_STATUS, "a wrong command line or script; nothing has run"},
    {SIGNAL_STATUS_BASE + SIGHUP, "SIGHUP ended the viewer"},
    {SIGNAL_STATUS_BASE + SIGINT, "SIGINT ended the viewer"},
    {SIGNAL_STATUS_BASE + SIGQUIT, "SIGQUIT ended the viewer"},
    {SIGNAL_STATUS_BASE + SIGTERM, "SIGTERM ended the viewer"},
    {STARTUP_FAILURE_STATUS, "the viewer cannot start"},
};

}  // namespace host
