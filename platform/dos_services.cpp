/*
 * Carries out each call in the same order: find the machine, enter the DOS service under its
 * function number, work on the machine's state, then write a trace record that can hold the
 * result. Without a machine, the vector, keyboard and output calls return at once with an empty
 * answer, while the exit call still throws. The output text has its own mutex, and the vectors and
 * the key count are atomics.
 */
#include "platform/dos_services.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/state.h"

namespace platform {
namespace {

constexpr uint8_t KEY_WAITING = 0xFF;
constexpr uint8_t NO_KEY = 0x00;

bool keyWaiting(const KeyboardBuffer& keyboard) {
    return keyboard.count.load(std::memory_order_acquire) > 0;
}

// 0, or errno of the write that failed (ENOSPC for one that wrote nothing).
int writeAll(int fd, const char* text, size_t length) {
    // A write may take only part of the text: if 4 of 10 bytes go out, the next turn starts at the
    // fifth with 6 left. An interrupted write is repeated from the same place.
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

void biosTickHandler() {}

void resetVectors(InterruptVectors& vectors) {
    for (int i = 0; i < 256; ++i) {
        vectors.selector[i].store(0, std::memory_order_relaxed);
        vectors.offset[i].store(nullptr, std::memory_order_relaxed);
    }
    // This must follow the loop, which clears the tick vector along with the others.
    vectors.selector[TICK_VECTOR].store(BIOS_CODE_SELECTOR, std::memory_order_relaxed);
    vectors.offset[TICK_VECTOR].store(biosTickHandler, std::memory_order_relaxed);
}

}  // namespace platform

namespace pc::dos {

InterruptVector getVector(uint8_t number) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return {};
    }
    platform::enterDosService(m->processor, 0x35);
    // A uint8_t number cannot pass 255, so it always fits the 256 entries.
    const InterruptVector vector{m->vectors.selector[number].load(std::memory_order_relaxed),
                                 m->vectors.offset[number].load(std::memory_order_relaxed)};
    m->trace.dos(0x35, [&](platform::TraceRecord& r) { r.value = number; });
    return vector;
}

void setVector(uint8_t number, InterruptVector vector) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return;
    }
    platform::enterDosService(m->processor, 0x25);
    m->vectors.selector[number].store(vector.selector, std::memory_order_relaxed);
    m->vectors.offset[number].store(vector.offset, std::memory_order_relaxed);
    m->trace.dos(0x25, [&](platform::TraceRecord& r) { r.value = number; });
}

// Off the processor thread (unit tests) the answer comes at once: no tick
// can arrive there.
bool inputStatus() {
    auto* m = platform::machine();
    if (m == nullptr) {
        return false;
    }
    platform::enterDosService(m->processor, 0x0B);
    // Waits only when no key is there, so a program that polls for keys in a loop sleeps here
    // instead of spinning.
    if (!platform::keyWaiting(m->keyboard) && platform::onProcessorThread()) {
        m->ticks.waitForTickOrKey(*m);
        platform::checkPower(m->processor);
    }
    // The count is read again because the wait may also end on a tick, with still no key to
    // report.
    const bool waiting = platform::keyWaiting(m->keyboard);
    m->trace.dos(0x0B, [&](platform::TraceRecord& r) {
        r.value = waiting ? platform::KEY_WAITING : platform::NO_KEY;
    });
    return waiting;
}

void writeText(const char* text) {
    auto* m = platform::machine();
    if (m == nullptr || text == nullptr) {
        return;
    }
    platform::enterDosService(m->processor, 0x40);
    const size_t length = std::strlen(text);
    {
        // The lock covers the append alone and is gone before the write below, so a slow output
        // does not hold up a host that reads the text. The text is kept even when there is no
        // descriptor.
        std::lock_guard lock(m->output.mutex);
        m->output.text.append(text, length);
    }
    if (m->output.fd >= 0) {
        // A closed standard output loses the text, as on DOS; the host says so.
        const int error = platform::writeAll(m->output.fd, text, length);
        if (error != 0 && m->settings.standardOutputFailed) {
            m->settings.standardOutputFailed(error);
        }
    }
    m->trace.dos(0x40, [&](platform::TraceRecord& r) { platform::setTraceText(r, text); });
}

// Standard output is written as it comes, so nothing is left to write out.
void exitProgram(uint8_t status) {
    auto* m = platform::machine();
    if (m != nullptr) {
        platform::enterDosService(m->processor, 0x4C);
        m->trace.dos(0x4C, [&](platform::TraceRecord& r) { r.value = status; });
    }
    // The exception unwinds the program's stack to whoever catches ProgramExit, so control never
    // returns to the caller.
    throw platform::ProgramExit{status};
}

}  // namespace pc::dos
