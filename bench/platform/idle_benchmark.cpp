// Host CPU used by a program that polls the keyboard status without pause,
// as the viewer's main loop does, on the real clock at 32 ticks per second.
// The figure is the share of one core: a spinning poll would use 100 %.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void pollMouse() {
    pc::Registers regs;
    regs.ax = 3;
    pc::interrupt(0x33, regs);
    pc::outPort(0x20, 0x20);
}

int idleViewer() {
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0x99);  // 37,273: 32 ticks per second
    pc::outPort(0x40, 0x91);
    const pc::InterruptVector saved = pc::dos::getVector(0x1C);
    pc::dos::setVector(0x1C, {0x0167, pollMouse});
    while (!pc::dos::inputStatus()) {
    }
    pc::dos::setVector(0x1C, saved);
    return 0;
}

void idleCpuShare(benchmark::State& state, bool traced) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        platform::Settings settings;
        settings.clock = platform::Clock::real;
        settings.standardOutputFd = -1;
        settings.traceFd = traced ? devNull : -1;
        platform::Machine machine(settings);
        machine.start(idleViewer);
        machine.waitUntilIdle();
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double cpu = cpuSeconds() - cpuBefore;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        state.counters["cpu_percent"] = 100.0 * cpu / wall.count();
        state.counters["ticks"] = static_cast<double>(machine.ticksDelivered());
        machine.enterKey(0x011B);
        machine.waitForExit();
    }
    close(devNull);
}

BENCHMARK_CAPTURE(idleCpuShare, untraced, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleCpuShare, traced, true)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
