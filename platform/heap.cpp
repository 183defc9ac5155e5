/*
 * Hands out malloc blocks up to a byte limit and keeps each one in a doubly linked list until it
 * is released. The heap's mutex guards the list, the byte count and the record of the first
 * refusal. Both a single release and the teardown free blocks through unlink, which keeps the list
 * and the count in step.
 */
#include "platform/heap.h"

#include <cstdlib>

#include "platform/state.h"

namespace platform {

// Each block carries a header in front: its size, and links through every
// block held so that the machine's teardown gives back what the program keeps.
struct alignas(16) HeapBlock {
    static constexpr uint32_t MAGIC = 0x48454150;
    uint32_t magic;
    uint32_t bytes;
    HeapBlock* previous;
    HeapBlock* next;
};

namespace {

void* take(Heap& heap, uint32_t bytes) {
    std::lock_guard lock(heap.mutex);
    const uint32_t inUse = heap.inUseBytes.load(std::memory_order_relaxed);
    // Comparing with what is left avoids a sum that could wrap at 32 bits. With a limit of 1000
    // and 600 in use, 400 is granted and 401 refused. Headers do not count towards the limit.
    auto* block = bytes > heap.limitBytes - inUse
                      ? nullptr
                      : static_cast<HeapBlock*>(std::malloc(sizeof(HeapBlock) + bytes));
    if (block == nullptr) {
        if (heap.firstRefusedBytes == 0) {
            heap.firstRefusedBytes = bytes;
            heap.inUseAtRefusal = inUse;
            heap.refusedByHost = bytes <= heap.limitBytes - inUse;
        }
        return nullptr;
    }
    *block = {HeapBlock::MAGIC, bytes, nullptr, heap.blocks};
    // New blocks go in at the head, so a null previous link marks the first block.
    if (heap.blocks != nullptr) {
        heap.blocks->previous = block;
    }
    heap.blocks = block;
    heap.inUseBytes.store(inUse + bytes, std::memory_order_relaxed);
    // The program gets the address just past the header; give relies on the same step to find the
    // block again.
    return block + 1;
}

// The caller holds the mutex and must not touch the block afterwards, since it is freed here.
void unlink(Heap& heap, HeapBlock* block) {
    if (block->previous != nullptr) {
        block->previous->next = block->next;
    } else {
        heap.blocks = block->next;
    }
    if (block->next != nullptr) {
        block->next->previous = block->previous;
    }
    heap.inUseBytes.fetch_sub(block->bytes, std::memory_order_relaxed);
    block->magic = 0;
    std::free(block);
}

// The size of a block of this heap, or false when the address is none.
bool give(Heap& heap, void* address, uint32_t* bytes) {
    if (address == nullptr) {
        return false;
    }
    std::lock_guard lock(heap.mutex);
    // Walking the list means an unknown or already released address is only compared, never read
    // through.
    for (HeapBlock* block = heap.blocks; block != nullptr; block = block->next) {
        if (block + 1 == address) {
            *bytes = block->bytes;
            // The size is copied out first because this call frees the header, and the loop must
            // end here for the same reason.
            unlink(heap, block);
            return true;
        }
    }
    return false;
}

}  // namespace

void releaseAllBlocks(Heap& heap) {
    std::lock_guard lock(heap.mutex);
    // Each unlink moves the head to the next block, so the loop ends with an empty list.
    while (heap.blocks != nullptr) {
        unlink(heap, heap.blocks);
    }
}

}  // namespace platform

namespace pc::dos {

// A request for 0 bytes still gets a block of its own, as the header is allocated anyway.
void* allocate(uint32_t bytes) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return nullptr;
    }
    platform::enterDosService(m->processor, 0x48);
    void* block = platform::take(m->heap, bytes);
    m->trace.dos(0x48, [&](platform::TraceRecord& r) {
        r.first = bytes;
        r.failed = block == nullptr;
    });
    return block;
}

// A null or unknown address changes nothing and is traced as failed with size 0.
void release(void* block) {
    auto* m = platform::machine();
    if (m == nullptr) {
        return;
    }
    platform::enterDosService(m->processor, 0x49);
    uint32_t bytes = 0;
    const bool ok = platform::give(m->heap, block, &bytes);
    m->trace.dos(0x49, [&](platform::TraceRecord& r) {
        r.first = bytes;
        r.failed = !ok;
    });
}

}  // namespace pc::dos
