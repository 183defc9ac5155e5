// The DOS heap: host memory with a size limit on what the program holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

struct HeapBlock;

struct Heap {
    uint32_t limitBytes = 0;
    std::mutex mutex;             // DOS calls of the program and the machine's teardown
    HeapBlock* blocks = nullptr;  // every block held, so that teardown frees them
    // Bytes held: written under the mutex, read by the host.
    std::atomic<uint32_t> inUseBytes{0};
    // The first request that the limit refused (0: none yet) and the bytes
    // held then; under the mutex.
    uint32_t firstRefusedBytes = 0;
    uint32_t inUseAtRefusal = 0;
    bool refusedByHost = false;  // within the limit, but the host had no memory
};

void releaseAllBlocks(Heap& heap);

}  // namespace platform
