/*
 * Turns records of interrupts, port accesses and DOS calls into text lines, on a thread of its own
 * so that recording stays short. A recording call reserves a ring slot by index, fills it in place
 * and publishes it through its sequence number. The writer thread takes slots strictly in index
 * order, formats each and only then frees it. Finished lines go to a descriptor, to a list in
 * memory, or to both. The mutex guards that list and the delivered count flush() waits on; the
 * recording calls here do not take it.
 */
#include "platform/trace.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine_signals.h"

namespace platform {
namespace {

// The order is AX, BX, CX, DX whatever the mask. Each field brings its own leading space, so
// callers add no separator: with only REG_AX set and ax 3, this appends " AX=0003".
void appendRegisters(std::string& line, const pc::Registers& regs, uint8_t mask) {
    const struct {
        uint8_t bit;
        const char* name;
        uint16_t value;
    } fields[] = {{REG_AX, "AX", regs.ax},
                  {REG_BX, "BX", regs.bx},
                  {REG_CX, "CX", regs.cx},
                  {REG_DX, "DX", regs.dx}};
    char text[16];
    for (const auto& field : fields) {
        if (mask & field.bit) {
            std::snprintf(text, sizeof text, " %s=%04X", field.name, field.value);
            line += text;
        }
    }
}

// The format must hold exactly one conversion, for an unsigned 32-bit value. snprintf cuts a
// result beyond 15 characters; a space and eight digits take 9.
void appendHex(std::string& line, const char* format, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    line += text;
}

// The record's text C-escaped, so that no name or output splits the line or
// reaches a terminal as a control; in quotes where it is output.
void appendEscapedText(std::string& line, const TraceRecord& record, bool quoted) {
    line += quoted ? " \"" : " ";
    for (int i = 0; i < record.textLength; ++i) {
        // Unsigned, so that bytes from 0x80 up pass the c >= 0x7F test even where char is signed:
        // 0xE9 comes out as \xE9.
        unsigned char c = static_cast<unsigned char>(record.text[i]);
        switch (c) {
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\\':
                line += "\\\\";
                break;
            case '"':
                line += quoted ? "\\\"" : "\"";
                break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    appendHex(line, "\\x%02X", c);
                } else {
                    line += static_cast<char>(c);
                }
        }
    }
    // Added before the closing quote, so cut output shows its dots inside the quotes.
    if (record.textCut) {
        line += "...";
    }
    if (quoted) {
        line += '"';
    }
}

std::string formatDos(const TraceRecord& r) {
    std::string line;
    appendHex(line, "DOS %02X", r.number);
    // Ends the line of a call that yields a value. A failed call prints FAIL in its place: handle
    // 5 gives " -> 0005", or " -> FAIL" with the flag set.
    auto result = [&](const char* format, uint32_t value) {
        if (r.failed) {
            line += " -> FAIL";
        } else {
            line += " -> ";
            appendHex(line, format, value);
        }
    };
    switch (r.number) {
        case 0x0B:  // keyboard status
            appendHex(line, " -> %02X", r.value);
            break;
        case 0x25:  // set vector
        case 0x35:  // get vector
        case 0x4C:  // end of program
            appendHex(line, " %02X", r.value);
            break;
        case 0x3D:  // open
            appendEscapedText(line, r, false);
            result("%04X", r.handle);
            break;
        case 0x3E:  // close
            appendHex(line, " %04X", r.handle);
            break;
        case 0x3F:  // read
        case 0x42:  // seek
            appendHex(line, " %04X", r.handle);
            appendHex(line, " %08X", r.first);
            result("%08X", r.second);
            break;
        case 0x40:  // standard output
            appendEscapedText(line, r, true);
            break;
        case 0x48:  // take a heap block
            appendHex(line, " %08X", r.first);
            line += r.failed ? " -> FAIL" : " -> OK";
            break;
        case 0x49:  // give a heap block back
            if (r.failed) {
                line += " -> FAIL";
            } else {
                appendHex(line, " %08X", r.first);
            }
            break;
        case 0x57:  // file time
            appendHex(line, " %04X", r.handle);
            result("%08X", r.second);
            break;
        default:
            break;
    }
    return line;
}

}  // namespace

// Reads only the fields that belong to the record's kind. Slots are reused without being cleared,
// so the other fields may still hold an earlier record's values; a recorder must set whatever is
// read here for its kind.
std::string formatTraceRecord(const TraceRecord& r) {
    std::string line;
    switch (r.kind) {
        case TraceKind::interrupt:
            appendHex(line, "INT %02X", r.number);
            appendRegisters(line, r.in, r.inMask);
            // With no output registers the arrow is left out too: number 0x33 with AX 3 in and an
            // empty outMask gives "INT 33 AX=0003".
            if (r.outMask != 0) {
                line += " ->";
                appendRegisters(line, r.out, r.outMask);
            }
            break;
        case TraceKind::portOut:
            appendHex(line, "OUT %04X", r.port);
            appendHex(line, " %02X", r.value);
            break;
        case TraceKind::portIn:
            appendHex(line, "IN %04X", r.port);
            appendHex(line, " -> %02X", r.value);
            break;
        case TraceKind::dos:
            line = formatDos(r);
            break;
    }
    return line;
}

// Copies no terminator, so readers must go by textLength. A text that exactly fills the field is
// not marked as cut, since text[length] is then its terminator; one character more sets textCut.
void setTraceText(TraceRecord& record, const char* text) {
    size_t length = 0;
    while (text[length] != '\0' && length < sizeof record.text) {
        ++length;
    }
    std::memcpy(record.text, text, length);
    record.textLength = static_cast<uint8_t>(length);
    record.textCut = text[length] != '\0';
}

Trace::Trace(int fd, bool keep, std::function<void(int error)> writeFailed)
    : enabled_(fd >= 0 || keep), fd_(fd), keep_(keep), writeFailed_(std::move(writeFailed)) {
    // Without a ring there is no slot to hand out, so recording calls must test enabled_ before
    // reserve().
    if (!enabled_) {
        return;
    }
    ring_ = std::make_unique<TraceRecord[]>(RING_SIZE);
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // poll() ignores a negative descriptor, so without a pipe the writer still looks at the
        // ring whenever its timeout runs out.
        wakePipe_[0] = wakePipe_[1] = -1;
    }
    // Started last: the loop uses the ring and the pipe from its first pass.
    writer_ = std::thread([this] {
        setMachineSignalsBlocked(true);  // the tick goes to the processor only
        pthread_setname_np(pthread_self(), "trace-writer");
        writerLoop();
    });
}

Trace::~Trace() {
    if (!enabled_) {
        return;
    }
    // Set before the wake, so that the woken writer sees it. The writer leaves only once it has
    // caught up with head_, so joining it also drains the ring; the pipe must stay open until
    // then.
    stopping_.store(true);
    wakeWriter();
    writer_.join();
    for (int end : wakePipe_) {
        if (end >= 0) {
            close(end);
        }
    }
}

TraceRecord& Trace::reserve(uint64_t* index) {
    // The atomic add gives a tick that interrupts a half-filled record a slot of its own. The
    // tick's record then waits in the ring until the earlier one is published.
    uint64_t i = head_.fetch_add(1, std::memory_order_relaxed);
    // Ring full: wait for the writer. A plain sleep, safe in a signal handler.
    while (i - tail_.load(std::memory_order_acquire) >= RING_SIZE) {
        const timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
    *index = i;
    return ring_[i % RING_SIZE];
}

void Trace::publish(TraceRecord& record, uint64_t index) {
    // One past the index, so a slot left from the previous lap does not match: its number is lower
    // by RING_SIZE. The store comes after all fields are filled, and makes them visible to the
    // writer.
    record.sequence.store(index + 1, std::memory_order_seq_cst);
    // The exchange lets one recorder per sleep pay for the pipe write; the others find the flag
    // already cleared.
    if (writerSleeping_.exchange(false, std::memory_order_seq_cst)) {
        wakeWriter();
    }
}

void Trace::wakeWriter() {
    const char one = 1;
    // Kept so that a failed write to the pipe does not change errno for the code being traced.
    int savedErrno = errno;
    ssize_t written = write(wakePipe_[1], &one, sizeof one);
    (void)written;  // a full pipe already wakes the writer
    errno = savedErrno;
}

void Trace::interruptCall(uint8_t number, const pc::Registers& in, uint8_t inMask,
                          const pc::Registers& out, uint8_t outMask) {
    if (!enabled_) {
        return;
    }
    uint64_t index = 0;
    TraceRecord& record = reserve(&index);
    record.kind = TraceKind::interrupt;
    record.number = number;
    record.in = in;
    record.inMask = inMask;
    record.out = out;
    record.outMask = outMask;
    publish(record, index);
}

void Trace::portOut(uint16_t port, uint8_t value) {
    if (!enabled_) {
        return;
    }
    uint64_t index = 0;
    TraceRecord& record = reserve(&index);
    record.kind = TraceKind::portOut;
    record.port = port;
    record.value = value;
    publish(record, index);
}

void Trace::portIn(uint16_t port, uint8_t value) {
    if (!enabled_) {
        return;
    }
    uint64_t index = 0;
    TraceRecord& record = reserve(&index);
    record.kind = TraceKind::portIn;
    record.port = port;
    record.value = value;
    publish(record, index);
}

void Trace::writerLoop() {
    std::string batch;
    for (;;) {
        uint64_t next = tail_.load(std::memory_order_relaxed);
        std::vector<std::string> kept;
        batch.clear();
        // Stops at the first slot not yet published, even if later ones are complete, so lines
        // come out in the order of reservation.
        while (ring_[next % RING_SIZE].sequence.load(std::memory_order_acquire) == next + 1) {
            std::string line = formatTraceRecord(ring_[next % RING_SIZE]);
            ++next;
            // Frees the slot for reserve(), so it must follow the formatting: a waiting recorder
            // may overwrite the record at once.
            tail_.store(next, std::memory_order_release);
            if (fd_ >= 0) {
                batch += line;
                batch += '\n';
            }
            if (keep_) {
                kept.push_back(std::move(line));
            }
            // Bounds a batch, so that a program that keeps recording cannot hold back the output
            // and the delivered count.
            if (batch.size() > 60000) {
                break;
            }
        }
        // Done before the lock is taken, so a slow descriptor does not hold up readers of the
        // lines.
        writeOut(batch);
        {
            std::lock_guard lock(linesMutex_);
            for (auto& line : kept) {
                lines_.push_back(std::move(line));
            }
            // Moves together with lines_ and after the write, so whoever sees the count reached
            // also finds the lines kept and their write attempted.
            delivered_ = next;
        }
        written_.notify_all();
        if (ring_[next % RING_SIZE].sequence.load(std::memory_order_acquire) == next + 1) {
            continue;
        }
        if (stopping_.load() && next == head_.load()) {
            return;
        }
        // Pairs with publish(): the writer sets the flag and then looks at the slot, while a
        // recorder fills the slot and then looks at the flag. With sequentially consistent order
        // at least one sees the other, so no record is left behind a sleeping writer.
        writerSleeping_.store(true, std::memory_order_seq_cst);
        if (ring_[next % RING_SIZE].sequence.load(std::memory_order_seq_cst) == next + 1) {
            writerSleeping_.store(false);  // published meanwhile
            continue;
        }
        if (stopping_.load()) {
            writerSleeping_.store(false);
            if (next == head_.load()) {
                return;
            }
            // A record reserved but not yet complete: look again shortly.
            const timespec shortly{0, 100000};
            nanosleep(&shortly, nullptr);
            continue;
        }
        // The timeout only guards against a wake lost to a full pipe.
        pollfd wait{wakePipe_[0], POLLIN, 0};
        poll(&wait, 1, 200);
        char wakes[64];
        // Empties the pipe, which is non-blocking, so the loop ends when nothing is left. Bytes
        // left behind would make the next poll() return at once.
        while (read(wakePipe_[0], wakes, sizeof wakes) > 0) {
        }
        writerSleeping_.store(false);
        // Let a burst gather, so that a busy program wakes the writer once a
        // millisecond rather than once a line.
        if (!stopping_.load()) {
            const timespec gather{0, 1000000};
            nanosleep(&gather, nullptr);
        }
    }
}

// A full disk or a closed pipe: said once, and the lines after it are not
// written (a trace with a hole would mislead), while recording goes on.
void Trace::writeOut(const std::string& batch) {
    // Goes on after a partial write from where it stopped. Without a descriptor the batch is empty
    // and nothing is written.
    for (size_t done = 0; done < batch.size() && !writeFailedOnce_;) {
        ssize_t n = write(fd_, batch.data() + done, batch.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            writeFailedOnce_ = true;
            if (writeFailed_) {
                // Runs on the writer thread before delivered_ moves on, so the callback must not
                // call flush() or lines(): it would wait for its own thread. A write of 0 bytes
                // sets no errno and is reported as ENOSPC.
                writeFailed_(n < 0 ? errno : ENOSPC);
            }
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void Trace::flush() {
    if (!enabled_) {
        return;
    }
    // Taken once, so records made during the wait do not prolong it. A slot reserved before this
    // point but not yet published does hold it up.
    const uint64_t target = head_.load();
    std::unique_lock lock(linesMutex_);
    while (delivered_ < target) {
        // Writes to the pipe whatever writerSleeping_ says, and again after each 5 ms wait, so the
        // writer's longer poll timeout is cut short.
        wakeWriter();
        written_.wait_for(lock, std::chrono::milliseconds(5));
    }
}

std::vector<std::string> Trace::lines() {
    flush();
    // The lock covers the copying of the list, which the writer may be extending with newer lines.
    std::lock_guard lock(linesMutex_);
    return lines_;
}

}  // namespace platform
