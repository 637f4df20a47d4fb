/*
 * Backs the heap, log and assertion hooks; pvAlloc and pvFree keep one shared count of live
 * blocks, which pvGetAllocationCount reads.
 */
#include "common/pvSettings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

pvVersion pv_version = {2, 3, 0};

namespace {

// Counted atomically: the step's worker threads may take memory from the heap too.
std::atomic<int32> s_allocationCount(0);

}  // namespace

void* pvAlloc(int32 size) {
    void* mem = std::malloc(static_cast<size_t>(size));
    // A failed malloc is not counted, matching pvFree, which skips null.
    if (mem != nullptr) s_allocationCount.fetch_add(1, std::memory_order_relaxed);
    return mem;
}

void pvFree(void* mem) {
    if (mem == nullptr) return;
    s_allocationCount.fetch_sub(1, std::memory_order_relaxed);
    std::free(mem);
}

int32 pvGetAllocationCount() {
    // Relaxed order is enough, as the count publishes no other data.
    return s_allocationCount.load(std::memory_order_relaxed);
}

void pvLog(const char* string, ...) {
    va_list args;
    va_start(args, string);
    std::vfprintf(stdout, string, args);
    va_end(args);
}

void pvAssertFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "pivex assertion failed: %s (%s:%d)\n", expression, file, line);
    // abort() need not flush streams, so the message is flushed first.
    std::fflush(stderr);
    std::abort();
}
