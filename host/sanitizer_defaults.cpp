// What the sanitizers are told about folio when it is built with them (the
// functions are looked up by name; other builds never call them).
//
// libdbus, which SDL opens for the desktop's services, keeps a read buffer
// for the life of the process.
//
// A monitor reads display memory while the processor writes it: the copy
// is unsynchronised by design (display memory is lock-free memory; a frame
// read half old, half new is replaced by the next). The copy is exempt from
// the thread checker already; its memcpy is checked by the checker's own
// interceptor, named here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
// Standard error stays folio's own: no list of the suppressions used.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
extern "C" const char* __tsan_default_suppressions() {
    return "race:platform::copyDisplayMemory\n";
}
