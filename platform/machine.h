// The virtual PC as the host and the tests see it: a machine that runs one
// program on its processor thread, with the devices a monitor, a mouse and a
// keyboard would see. Only one machine exists at a time; the pc:: API of
// pc.h always talks to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace platform {

enum class Clock {
    real,     // the timer fires on host time; retrace follows a 60 Hz clock
    virtual_  // a tick is delivered only by runTicks, once the processor is idle
};

// A file the host serves from its own memory in place of one of the DOS
// directory (the fuzzers' books, which are never written to disk): read
// copies up to count bytes at offset into into and returns how many, 0 at the
// end. Called on the processor thread only.
struct ServedFile {
    std::string name;
    int32_t time = 0;  // the last-write time, seconds since 1970
    std::function<int32_t(int64_t offset, uint8_t* into, int32_t count)> read;
};

// How the timer tick reaches the program.
enum class Ticks {
    // A signal to the processor thread: the handler runs between any two steps.
    signal,
    // For hosts without signals or threads: a tick that has come due is
    // delivered where the program waits for the machine (the keyboard-status
    // service, the retrace wait), before the service answers.
    cooperative
};

// How a machine with cooperative ticks waits on the host: returns once the
// monotonic clock reaches untilNs (-1: no deadline) or input has arrived,
// whichever comes first; returning early is harmless. Called on the
// processor, where the program waits.
using HostWait = void (*)(int64_t untilNs);

struct Settings {
    bool vesaPresent = true;
    bool mousePresent = true;
    uint32_t heapBytes = 64u << 20;
    Clock clock = Clock::real;
    // The DOS current directory: where the program's files are opened.
    std::string directory = ".";
    // When set, opening its name gives it instead of the directory's file.
    std::optional<ServedFile> servedFile;
    // Standard output: a host file descriptor, or -1 to keep it in memory
    // (standardOutput() returns it either way).
    int standardOutputFd = 1;
    // Called with errno when text cannot be written to standardOutputFd; the
    // text is lost, as on DOS, and the program runs on. On the program's
    // thread.
    std::function<void(int error)> standardOutputFailed;
    // The trace: a host file descriptor to write lines to, -1 for none.
    // keepTrace keeps the lines in memory as well, for traceLines().
    int traceFd = -1;
    bool keepTrace = false;
    // Called once, from the trace's own thread, with errno when a line cannot
    // be written to traceFd; the machine runs on.
    std::function<void(int error)> traceFailed;
    Ticks ticks = Ticks::signal;
    // Cooperative ticks only: the host's wait, for a host that runs the
    // program on its own thread (Machine::run). When none is given, the
    // machine waits on its own for runTicks, enterKey and the switch-off.
    HostWait hostWait = nullptr;
};

// The program a machine runs: the main routine, whose result is the status.
using Program = int (*)();

// What pc::dos::exitProgram throws to unwind the program to the machine. On
// the processor thread the machine catches it and records the status. A test
// that calls exitProgram on its own thread catches it itself:
//   EXPECT_THROW(pc::dos::exitProgram(0xFF), platform::ProgramExit);
//   catch (const platform::ProgramExit& exit) { ... exit.status ... }
// It derives from nothing, so a program's catch (std::exception&) lets it by.
struct ProgramExit {
    uint8_t status;
};

// What a monitor shows: the mode, display memory and the DAC.
constexpr uint32_t DISPLAY_MEMORY_SIZE = 512 * 1024;
constexpr int DAC_ENTRIES = 256;
constexpr uint32_t WINDOW_BYTES = 64 * 1024;  // display memory per window position

// What may have changed on the screen since the host last looked.
struct ScreenChanges {
    bool modeOrColours = false;  // a mode set or a DAC write (or the first look)
    uint8_t positions = 0;       // bit n: the 64 KB at n * WINDOW_BYTES may differ
    bool any() const { return modeOrColours || positions != 0; }
};

// Threads, with signal ticks: the tick signal must reach the processor thread
// only. The constructor blocks it (and the processor's wake signal) on the
// calling thread, and every thread started afterwards inherits that mask; so
// construct the Machine before starting any other thread, or block both
// signals there yourself (blockMachineSignals()). Cooperative ticks use no
// signals. Only one Machine exists at a time.
//
// Virtual clock: runTicks and waitUntilIdle wait for the processor to reach
// the keyboard-status service; a program that never calls it never idles.
class Machine {
  public:
    explicit Machine(const Settings& settings);
    ~Machine();  // ends a program still running, as if switched off
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Settings& settings() const;

    // Starts the program on the processor thread. Once only.
    void start(Program program);
    // Cooperative ticks only, instead of start(): runs the program on the
    // calling thread, which becomes the processor, until it ends; its status
    // (0..255), or -1 when switched off. The host's input reaches the machine
    // from within Settings::hostWait (the host's event handlers).
    int run(Program program);

    // Blocks until the processor waits for input in the keyboard-status
    // service, or the program has ended. False when it has ended.
    bool waitUntilIdle();

    // Lets n timer ticks pass. Virtual clock: each tick is delivered once the
    // processor is idle, and the call returns once it is idle again (or the
    // program has ended). Real clock: sleeps n ticks' worth of host time.
    void runTicks(int n);

    // Virtual clock: host work run at the processor's idle points, each call
    // returning how many ticks pass before the next (0: the work is done).
    // The first call comes once the processor is idle, on this thread; the
    // others on the processor, in its keyboard-status wait with no tick asked
    // for, so a run of input and ticks costs no hand-off between threads.
    // work must not wait on the machine (runTicks, waitUntilIdle, ...).
    // Returns once the work is done or the program has ended; at once,
    // without calling work, on the real clock or before the start. What work
    // throws on the processor is thrown here.
    void runAtIdlePoints(const std::function<int()>& work);

    // A machine started on the virtual clock runs on the real one from now
    // on: the timer fires at the divisor's rate and retrace follows 60 Hz.
    // For a run that replays input at once and then goes on live. Once only;
    // nothing on a machine already real. settings() keeps the starting clock.
    // Signal ticks only (throws std::logic_error otherwise).
    void switchToRealClock();

    bool hasEnded() const;
    // Blocks until the program has ended; its status (0..255).
    int waitForExit();

    // Input devices. Each wakes a processor that has deferred its ticks (the
    // real clock, with nothing changing); moveMouse and setMouseButtons say
    // whether they did, for a host whose own wait it must end (cooperative
    // ticks under run()).
    bool moveMouse(int x, int y);         // screen pixels; the driver clamps
    bool setMouseButtons(uint16_t mask);  // bit 0 left, bit 1 right
    bool enterKey(uint16_t code);         // BIOS key word (scan << 8 | char); false when full
    int keysWaiting() const;
    std::vector<uint16_t> keysInBuffer() const;  // oldest first

    // Output devices, as a monitor sees them. Safe from any host thread while
    // the program runs.
    uint8_t videoMode() const;  // 0x03, 0x13, 0x101, ...
    // The whole mode number: videoMode() keeps only the low byte of 0x101.
    uint16_t modeNumber() const;
    void copyDisplayMemory(uint8_t* out, uint32_t offset, uint32_t bytes) const;
    void copyDac(uint8_t out[DAC_ENTRIES * 3]) const;  // red, green, blue, 6-bit
    // Bumps on every mode set and DAC write: a cheap hint that the screen may
    // have changed. Read it before the DAC and the mode: what they show is
    // then at least as new as the generation read.
    uint64_t displayGeneration() const;
    // The machine's account of what may have changed on the screen since
    // the last call: for the one host that shows the screen, instead of
    // comparing it. Nothing while the viewer rests with its ticks deferred.
    // Read the mode, the DAC and display memory after it.
    ScreenChanges takeScreenChanges();
    // True while the processor has deferred its ticks (nothing changes until
    // input comes).
    bool ticksDeferred() const;
    // Called on the processor (never from the tick interrupt) whenever it
    // takes up deferred ticks again: a host that sleeps while the machine
    // does wakes here. nullptr: none. From the host's thread, at any time.
    void onTicksResumed(void (*wake)(void* context), void* context);

    // Inspection for tests and diagnostics.
    std::string standardOutput() const;
    std::vector<std::string> traceLines() const;
    uint16_t timerDivisor() const;  // 0 stands for 65,536
    double tickRate() const;        // ticks per second
    // This and the other counters of ticks count, while the ticks are
    // deferred, the ticks that the grid has passed meanwhile.
    uint64_t ticksDelivered() const;
    // How often the mouse driver has answered function 3 (position and
    // buttons): once per tick of a viewer that polls from its handler.
    uint64_t mouseStatusAnswers() const;
    // Where the program last moved a file's position to (DOS 42h); nullopt
    // before its first seek.
    std::optional<uint32_t> lastFileSeek() const;
    uint64_t endOfInterrupts() const;
    uint8_t windowPosition() const;
    pc::InterruptVector biosTickVector() const;  // the default INT 1Ch handler
    uint32_t heapInUse() const;
    // The first heap request that was refused, by the limit or, within it,
    // by the host's own memory running out; nullopt when none was.
    struct HeapRefusal {
        uint32_t requestedBytes;
        uint32_t inUseBytes;
        bool byHost;
    };
    std::optional<HeapRefusal> heapRefusal() const;
    // errno of the tick timer the system would not give a real-clock start
    // (the program then ended with 255 before its first step); 0 when none.
    int tickTimerError() const;

    // The program's status once it has ended through DOS 4Ch (or returned);
    // -1 while it runs, when it never started, or when switched off.
    int exitStatus() const;

    struct State;  // the devices; defined in platform/
  private:
    std::unique_ptr<State> state_;
};

// Blocks the tick and wake signals on the calling thread: for a host thread
// started before the Machine was constructed.
void blockMachineSignals();

}  // namespace platform
