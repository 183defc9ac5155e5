// Any run of trace calls (interrupts, ports, DOS calls with any text) through
// the machine's trace, one for the whole run as a machine has, written to a
// file: every call gives exactly its line, in order; each line is one line of
// printable ASCII.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/trace.h"

namespace {

// Takes bytes from the front of the input; 0 once it is used up.
struct Bytes {
    const uint8_t* at;
    size_t left;
    uint8_t byte() {
        if (left == 0) {
            return 0;
        }
        --left;
        return *at++;
    }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t dword() { return uint32_t{word()} | uint32_t{word()} << 16; }
    pc::Registers registers() { return {word(), word(), word(), word()}; }
};

bool printable(const std::string& line) {
    for (char c : line) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

std::string readBack(int fd) {
    std::string text;
    char chunk[65536];
    ssize_t got;
    off_t at = 0;
    while ((got = pread(fd, chunk, sizeof chunk, at)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int file = memfd_create("trace", MFD_CLOEXEC);
    // The trace writes at the file's position: both back at the start, while
    // its writer is idle.
    if (file < 0 || ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0) {
        __builtin_trap();
    }
    static platform::Trace trace(file, false);
    Bytes in{data, size};
    std::vector<std::string> expected;
    // Each call takes a byte or more of the input.
    while (in.left > 0) {
        platform::TraceRecord record;
        const uint8_t kind = in.byte() % 4;
        if (kind == 0) {
            record.kind = platform::TraceKind::interrupt;
            record.number = in.byte();
            record.in = in.registers();
            record.inMask = in.byte() & platform::ALL_REGISTERS;
            record.out = in.registers();
            record.outMask = in.byte() & platform::ALL_REGISTERS;
            trace.interruptCall(record.number, record.in, record.inMask, record.out,
                                record.outMask);
        } else if (kind == 1 || kind == 2) {
            record.kind = kind == 1 ? platform::TraceKind::portOut : platform::TraceKind::portIn;
            record.port = in.word();
            record.value = in.byte();
            if (kind == 1) {
                trace.portOut(record.port, record.value);
            } else {
                trace.portIn(record.port, record.value);
            }
        } else {
            record.kind = platform::TraceKind::dos;
            record.number = in.byte();
            record.value = in.byte();
            record.handle = in.word();
            record.first = in.dword();
            record.second = in.dword();
            record.failed = (in.byte() & 1) != 0;
            std::string text(in.byte() % 64, '\0');
            for (char& c : text) {
                c = static_cast<char>(in.byte());
            }
            platform::setTraceText(record, text.c_str());
            trace.dos(record.number, [&](platform::TraceRecord& r) {
                r.value = record.value;
                r.handle = record.handle;
                r.first = record.first;
                r.second = record.second;
                r.failed = record.failed;
                platform::setTraceText(r, text.c_str());
            });
        }
        expected.push_back(platform::formatTraceRecord(record));
        if (!printable(expected.back())) {
            __builtin_trap();  // a trace line holds what splits or colours it
        }
    }
    // Written out: the writer is idle until the next input.
    trace.flush();
    std::string written;
    for (const std::string& line : expected) {
        written += line + "\n";
    }
    if (readBack(file) != written) {
        __builtin_trap();  // a line lost, added, changed or out of order
    }
    return 0;
}
