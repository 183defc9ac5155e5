// Any run of trace calls (interrupts, ports, DOS calls with any text, lines
// recorded again as deferred ticks are) through the machine's trace: every
// call gives exactly its line, in order; each line is one line of printable
// ASCII. The first byte picks the trace: the one for the whole run that a
// machine has, written to a file; a new one that also keeps its lines; one
// whose file refuses every write (said once, with the reason, while the kept
// lines go on); or none asked for, which records nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

// The calls the input makes, on trace; the lines they must give.
std::vector<std::string> record(platform::Trace& trace, Bytes in) {
    std::vector<std::string> expected;
    const uint64_t start = trace.recorded();
    // Each call takes a byte or more of the input.
    while (in.left > 0) {
        const uint8_t kind = in.byte() % 5;
        if (kind == 4) {
            // The latest records (of this input) again, times over.
            const uint64_t latest =
                std::min<uint64_t>(trace.recorded() - start, platform::Trace::MAX_REPEATED);
            const uint64_t count = latest == 0 ? 0 : in.byte() % (latest + 1);
            const uint64_t times = in.byte() % 8;
            platform::TraceRecord records[platform::Trace::MAX_REPEATED];
            const uint64_t to = trace.recorded();
            trace.copyRecent(to - count, to, records);
            trace.repeat(records, count, times);
            if (trace.enabled()) {
                const std::vector<std::string> again(expected.end() - count, expected.end());
                for (uint64_t t = 0; t < times; ++t) {
                    expected.insert(expected.end(), again.begin(), again.end());
                }
            }
            continue;
        }
        platform::TraceRecord record;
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
        if (trace.enabled()) {
            expected.push_back(platform::formatTraceRecord(record));
            if (!printable(expected.back())) {
                __builtin_trap();  // a trace line holds what splits or colours it
            }
        }
    }
    return expected;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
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
    if (size == 0) {
        return 0;
    }
    const Bytes in{data + 1, size - 1};
    switch (data[0] % 4) {
        case 0: {
            static platform::Trace trace(file, false);
            const std::vector<std::string> expected = record(trace, in);
            // Written out: the writer is idle until the next input.
            trace.flush();
            if (readBack(file) != joined(expected)) {
                __builtin_trap();  // a line lost, added, changed or out of order
            }
            break;
        }
        case 1: {
            platform::Trace trace(file, true);
            const std::vector<std::string> expected = record(trace, in);
            if (trace.lines() != expected || readBack(file) != joined(expected)) {
                __builtin_trap();  // kept or written otherwise than recorded
            }
            break;
        }
        case 2: {
            static const int refusing = open("/dev/null", O_RDONLY | O_CLOEXEC);
            std::vector<int> errors;
            size_t lines = 0;
            {
                platform::Trace trace(refusing, true, [&](int error) { errors.push_back(error); });
                const std::vector<std::string> expected = record(trace, in);
                if (trace.lines() != expected) {
                    __builtin_trap();  // recording stopped with the file
                }
                lines = expected.size();
            }
            // Any line at all meets the refusal, which is said once, with why.
            const std::vector<int> said = lines > 0 ? std::vector<int>{EBADF} : std::vector<int>{};
            if (refusing < 0 || errors != said) {
                __builtin_trap();
            }
            break;
        }
        default: {
            platform::Trace trace(-1, false);
            if (!record(trace, in).empty() || trace.recorded() != 0 || !trace.lines().empty()) {
                __builtin_trap();  // a trace no one asked for recorded something
            }
            break;
        }
    }
    return 0;
}
