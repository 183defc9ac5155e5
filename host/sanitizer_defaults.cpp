// What LeakSanitizer is told about folio when folio is built with it (the
// functions are looked up by name; other builds never call them).
//
// libdbus, which SDL opens for the desktop's services, keeps a read buffer
// for the life of the process: a leak of the library, not of folio.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
// Standard error stays folio's own: no list of the suppressions used.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
