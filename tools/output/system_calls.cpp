/*
 * Holds one process-wide hook in an atomic and asks it, before a system call runs, for an error.
 */
#include "tools/output/system_calls.h"

#include <atomic>

namespace output {
namespace {

std::atomic<FaultHook> hook{nullptr};

}  // namespace

void setFaultHook(FaultHook h) {
    hook.store(h, std::memory_order_relaxed);
}

int injectedFault(SystemCall call) {
    const FaultHook h = hook.load(std::memory_order_relaxed);
    return h == nullptr ? 0 : h(call);
}

}  // namespace output
