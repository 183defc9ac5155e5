#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;
using ProgramRunTest = MachineTest;

// What the returning program gives back: set by the test, read by the program.
std::atomic<int> programResult{0};

int returningProgram() {
    return programResult.load();
}

// A program ending is also a DOS 4Ch, with the result's low byte.
TEST_F(ProgramRunTest, ReturnedResultIsTheStatus) {
    const struct {
        int result;
        int status;
        const char* line;
    } cases[] = {{0, 0, "DOS 4C 00"},
                 {7, 7, "DOS 4C 07"},
                 {255, 255, "DOS 4C FF"},
                 {-1, 255, "DOS 4C FF"},
                 {0x103, 3, "DOS 4C 03"}};
    for (const auto& c : cases) {
        machine_.reset();  // each run on a fresh machine in the same process
        boot();
        programResult = c.result;
        machine().start(returningProgram);
        EXPECT_EQ(machine().waitForExit(), c.status) << c.result;
        EXPECT_TRUE(machine().hasEnded());
        EXPECT_EQ(machine().exitStatus(), c.status);
        EXPECT_EQ(machine().traceLines(), std::vector<std::string>{c.line});
    }
}

// Set by the exiting program, read by the test.
std::atomic<bool> unwound{false};
std::atomic<bool> ranPastExit{false};

struct UnwindWitness {
    ~UnwindWitness() { unwound = true; }
};

int exitingProgram() {
    UnwindWitness witness;
    pc::dos::writeText("\nMouse initalization failed. \n");
    pc::dos::exitProgram(0xFF);
    ranPastExit = true;
    return 0;
}

TEST_F(ProgramRunTest, ExitProgramUnwindsTheProgram) {
    machine().start(exitingProgram);
    EXPECT_EQ(machine().waitForExit(), 255);
    EXPECT_TRUE(unwound.load());
    EXPECT_FALSE(ranPastExit.load());
    EXPECT_EQ(machine().standardOutput(), "\nMouse initalization failed. \n");
    const std::vector<std::string> expected = {"DOS 40 \"\\nMouse initalization failed. \\n\"",
                                               "DOS 4C FF"};
    EXPECT_EQ(machine().traceLines(), expected);
}

TEST_F(ProgramRunTest, ExitProgramOffTheProcessorThrowsProgramExit) {
    try {
        pc::dos::exitProgram(0x2A);
        FAIL() << "exitProgram returned";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0x2A);
    }
    EXPECT_EQ(machine().exitStatus(), -1) << "no program ran";
}

// Set by the never-ending programs once they run, read by the test.
std::atomic<bool> running{false};

int idleForever() {
    for (;;) {
        pc::dos::inputStatus();
        running = true;
    }
}

int retraceForever() {
    for (;;) {
        pc::inPort(0x3DA);
        running = true;
    }
}

// Switching off stops a program that never ends, idle or busy, and leaves
// the process ready for a machine in power-on state.
TEST_F(ProgramRunTest, SwitchingOffStopsARunningProgram) {
    for (platform::Program program : {idleForever, retraceForever}) {
        for (platform::Clock clock : {platform::Clock::virtual_, platform::Clock::real}) {
            machine_.reset();
            auto settings = testSettings();
            settings.clock = clock;
            settings.keepTrace = false;  // a busy loop would fill memory with lines
            boot(settings);
            pc::outPort(0x43, 0x36);
            pc::outPort(0x40, 0x34);
            pc::outPort(0x40, 0x12);
            pc::outPort(0x3C8, 1);
            pc::outPort(0x3C9, 9);
            pc::dos::setVector(0x1C, {0x0167, nullptr});
            running = false;
            machine().start(program);
            if (program == idleForever && clock == platform::Clock::virtual_) {
                machine().runTicks(2);
            }
            while (!running.load()) {
                std::this_thread::yield();
            }
            machine().enterKey(0x011B);
            EXPECT_FALSE(machine().hasEnded());
        }
    }
    machine_.reset();
    boot();
    EXPECT_EQ(machine().timerDivisor(), 0);
    EXPECT_EQ(machine().keysWaiting(), 0);
    std::array<uint8_t, platform::DAC_ENTRIES * 3> dac{};
    machine().copyDac(dac.data());
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](uint8_t v) { return v == 0; }));
    const pc::InterruptVector vector = pc::dos::getVector(0x1C);
    EXPECT_EQ(vector.offset, machine().biosTickVector().offset);
    EXPECT_EQ(vector.selector, machine().biosTickVector().selector);
}

TEST_F(ProgramRunTest, OneMachineAndOneStartOnly) {
    EXPECT_THROW(platform::Machine second(testSettings()), std::logic_error);
    programResult = 0;
    machine().start(returningProgram);
    EXPECT_THROW(machine().start(returningProgram), std::logic_error);
    EXPECT_EQ(machine().waitForExit(), 0);
}

// A small viewer: a tick handler that polls the mouse and acknowledges the
// tick, a main loop that reports presses and ends on a key.
namespace viewer {
// Written by the tick handler, read by the main loop.
volatile uint8_t buttonDown = 0;
volatile int16_t x = 0;
// Ticks seen: the tick handler only.
volatile uint8_t ticksSeen = 0;

// Polls the mouse, and marks each tick in display memory through a window
// it moves itself, as the pointer's redraw does.
void tickHandler() {
    pc::Registers regs;
    regs.ax = 3;
    pc::interrupt(0x33, regs);
    x = static_cast<int16_t>(regs.cx);
    buttonDown = regs.bx & 1;
    ticksSeen = ticksSeen + 1;
    pc::Registers window;
    window.ax = 0x4F05;
    window.dx = ticksSeen % 8;
    pc::interrupt(0x10, window);
    pc::displayWindow()[ticksSeen] = ticksSeen;
    pc::outPort(0x20, 0x20);
}

int main() {
    pc::Registers mode;
    mode.ax = 0x4F02;
    mode.bx = 0x0101;
    pc::interrupt(0x10, mode);
    pc::Registers reset;
    pc::interrupt(0x33, reset);
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0x99);
    pc::outPort(0x40, 0x91);
    const pc::InterruptVector saved = pc::dos::getVector(0x1C);
    pc::dos::setVector(0x1C, {0x0167, tickHandler});
    for (;;) {
        if (buttonDown == 1) {
            pc::dos::writeText(x > 100 ? "right\n" : "left\n");
        }
        if (pc::dos::inputStatus()) {
            break;
        }
    }
    pc::dos::setVector(0x1C, saved);
    return 0;
}
}  // namespace viewer

std::vector<std::string> runScript(std::unique_ptr<platform::Machine>& machine) {
    machine.reset();
    machine = std::make_unique<platform::Machine>(testSettings());
    viewer::buttonDown = 0;
    viewer::ticksSeen = 0;
    machine->start(viewer::main);
    EXPECT_TRUE(machine->waitUntilIdle());
    machine->moveMouse(50, 60);
    machine->runTicks(2);
    machine->setMouseButtons(1);
    machine->runTicks(1);
    machine->setMouseButtons(0);
    machine->moveMouse(300, 60);
    machine->runTicks(1);
    machine->setMouseButtons(1);
    machine->runTicks(1);
    machine->setMouseButtons(0);
    machine->runTicks(3);
    machine->enterKey(0x011B);
    EXPECT_EQ(machine->waitForExit(), 0);
    EXPECT_EQ(machine->standardOutput(), "left\nright\n");
    EXPECT_EQ(machine->ticksDelivered(), 8u);
    EXPECT_EQ(machine->endOfInterrupts(), 8u);
    for (uint32_t tick = 1; tick <= 8; ++tick) {
        uint8_t mark = 0;
        machine->copyDisplayMemory(&mark, (tick % 8) * 0x10000 + tick, 1);
        EXPECT_EQ(mark, tick) << "tick " << tick;
    }
    return machine->traceLines();
}

TEST_F(ProgramRunTest, VirtualClockRunsAreTheSameEveryTime) {
    const std::vector<std::string> first = runScript(machine_);
    const std::vector<std::string> second = runScript(machine_);
    EXPECT_EQ(first, second);
    // One status answer per tick and one for the key: nothing else polls.
    EXPECT_EQ(std::count(first.begin(), first.end(), "DOS 0B -> 00"), 8);
    EXPECT_EQ(std::count(first.begin(), first.end(), "DOS 0B -> FF"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "INT 33 AX=0003 -> BX=0001 CX=012C DX=003C"),
              1);
    EXPECT_EQ(first.back(), "DOS 4C 00");
}

}  // namespace
