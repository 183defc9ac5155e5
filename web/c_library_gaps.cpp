// What Emscripten's C library lacks of what the machine model refers to. The
// browser's viewer starts no thread (no trace, cooperative ticks under
// Machine::run), so naming one does nothing.
#include <pthread.h>

extern "C" int pthread_setname_np(pthread_t, const char*) {
    return 0;
}
