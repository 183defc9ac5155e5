// The machine trace: one line per BIOS, driver or DOS call and per port
// access, in the order the calls were made.
//
// Line forms (upper-case hex throughout):
//   INT 10 AX=4F02 BX=0101 -> AX=004F   the registers the service takes, AX
//                                       first; behind " -> " the registers it
//                                       answers with. An absent service
//                                       answers nothing: no " -> " part.
//   OUT 0043 36                         port, value written
//   IN 03DA -> 08                       port, value read
//   DOS 0B -> FF                        keyboard status: FF a key waits, 00 none
//   DOS 25 1C                           set vector 1Ch
//   DOS 35 1C                           get vector 1Ch
//   DOS 3D data -> 0005                 open: name (C-escaped, cut after 48
//                                       characters with "..."), handle;
//                                       "-> FAIL" when refused
//   DOS 3E 0005                         close handle
//   DOS 3F 0005 00000300 -> 00000300    read: handle, bytes asked -> bytes read
//   DOS 40 "Program is corrupted. \n"   standard output: the text, C-escaped,
//                                       cut after 48 characters with "..."
//   DOS 42 0005 00000010 -> 00000010    seek: handle, offset -> new position
//   DOS 48 0004B320 -> OK               take a heap block of that many bytes;
//                                       "-> FAIL" when memory is short
//   DOS 49 0004B320                     give back a block of that many bytes;
//                                       "DOS 49 -> FAIL" for no block of the heap
//   DOS 4C FF                           end of program with that status
//   DOS 57 0005 -> 5F5E1000             file time: handle -> seconds since 1970
// Every DOS call that can fail says "-> FAIL" when it does.
//
// Recording is async-signal-safe and costs a few stores: fixed-size records
// are reserved with an atomic index in a preallocated ring and turned into
// text by a writer thread. Nothing is recorded unless a trace is asked for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"

namespace platform {

enum class TraceKind : uint8_t { interrupt, portOut, portIn, dos };

// Register masks of an INT record.
constexpr uint8_t REG_AX = 1, REG_BX = 2, REG_CX = 4, REG_DX = 8;
constexpr uint8_t ALL_REGISTERS = REG_AX | REG_BX | REG_CX | REG_DX;

struct TraceRecord {
    // index + 1 once the record is complete; the writer waits for it.
    std::atomic<uint64_t> sequence{0};
    TraceKind kind = TraceKind::interrupt;
    uint8_t number = 0;  // interrupt or DOS function number
    uint16_t port = 0;
    uint8_t value = 0;  // port value, or the DOS byte argument
    uint8_t inMask = 0;
    uint8_t outMask = 0;
    bool failed = false;
    pc::Registers in;
    pc::Registers out;
    uint16_t handle = 0;
    uint32_t first = 0;   // DOS: offset, count or size
    uint32_t second = 0;  // DOS: result
    uint8_t textLength = 0;
    bool textCut = false;
    char text[48] = {};
};

// The text of one record, without line end.
std::string formatTraceRecord(const TraceRecord& record);

class Trace {
  public:
    // fd: where lines go (-1: nowhere); keep: keep them for lines().
    // writeFailed is called once, on the writer's thread, with errno when a
    // line cannot be written; nothing more goes to fd then, and recording
    // goes on as before.
    Trace(int fd, bool keep, std::function<void(int error)> writeFailed = {});
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    bool enabled() const { return enabled_; }

    // Recording, from any thread and from the tick signal handler.
    void interruptCall(uint8_t number, const pc::Registers& in, uint8_t inMask,
                       const pc::Registers& out, uint8_t outMask);
    void portOut(uint16_t port, uint8_t value);
    void portIn(uint16_t port, uint8_t value);
    // A DOS line: fill the fields of the record that the function shows.
    template <typename Fill>
    void dos(uint8_t function, Fill fill) {
        if (!enabled_) {
            return;
        }
        uint64_t index = 0;
        TraceRecord& record = reserve(&index);
        record.kind = TraceKind::dos;
        record.number = function;
        record.failed = false;
        record.textLength = 0;
        record.textCut = false;
        fill(record);
        publish(record, index);
    }

    // Every line recorded so far. Not from the tick signal handler.
    std::vector<std::string> lines();
    // Waits until every line recorded so far is written out.
    void flush();

  private:
    TraceRecord& reserve(uint64_t* index);
    void publish(TraceRecord& record, uint64_t index);
    void writerLoop();
    void writeOut(const std::string& batch);
    void wakeWriter();

    static constexpr uint64_t RING_SIZE = 16384;

    const bool enabled_;
    const int fd_;
    const bool keep_;
    const std::function<void(int error)> writeFailed_;
    bool writeFailedOnce_ = false;  // writer only
    std::unique_ptr<TraceRecord[]> ring_;
    // Next index to reserve: every recording thread and the signal handler.
    std::atomic<uint64_t> head_{0};
    // Next index to write out: written by the writer, read by recorders (ring
    // full) and by flush().
    std::atomic<uint64_t> tail_{0};
    // The writer is about to sleep: set by the writer, cleared by the recorder
    // that wakes it through wakePipe_.
    std::atomic<bool> writerSleeping_{false};
    std::atomic<bool> stopping_{false};
    int wakePipe_[2] = {-1, -1};  // read end, write end
    std::mutex linesMutex_;       // guards lines_ and delivered_; writer and flush() only
    std::condition_variable written_;
    std::vector<std::string> lines_;
    uint64_t delivered_ = 0;  // records written out and kept
    std::thread writer_;
};

// Copies a NUL-terminated text into a record, cut to fit.
void setTraceText(TraceRecord& record, const char* text);

}  // namespace platform
