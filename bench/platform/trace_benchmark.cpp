// The cost of one port access to the program with the trace off and with the
// trace written to a file, in bursts that the ring holds (as a page load
// makes them); the writer formats each burst on its own thread meanwhile.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

constexpr int BURST = 4096;

void portWriteBurst(benchmark::State& state) {
    const bool traced = state.range(0) != 0;
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    settings.traceFd = traced ? devNull : -1;
    platform::Machine machine(settings);
    uint8_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) {
            pc::outPort(0x3C9, value++);
        }
        state.PauseTiming();
        machine.traceLines();  // waits until the writer has caught up
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BURST);
    state.SetLabel(traced ? "trace to a file" : "trace off");
    close(devNull);
}

BENCHMARK(portWriteBurst)->Arg(0)->Arg(1);

}  // namespace
