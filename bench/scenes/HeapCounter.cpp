// Replacements of malloc, calloc, realloc, free and the aligned forms that count
// usable bytes and forward to the C library's allocator. Single-threaded use only,
// like the benchmark itself. Built only on glibc, which exports the __libc_ entry
// points these forward to; elsewhere (and with PIVEX_BENCH_COUNT_HEAP off) the
// counter reports that it is unavailable.
#include "HeapCounter.h"

#if defined(PIVEX_BENCH_COUNT_HEAP) && defined(__GLIBC__)

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

// Signed: blocks allocated before the wrappers were reached (or by paths that bypass
// them) may be freed through them, which must not wrap the count around. Atomic: the
// engine's worker threads allocate too.
std::atomic<int64_t> g_live(0);
std::atomic<int64_t> g_peak(0);
int64_t g_base = 0;

void NoteAllocated(void* p) {
    if (p) {
        int64_t live = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
                       static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
}

void NoteFreed(void* p) {
    if (p) {
        g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    NoteAllocated(p);
    return p;
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    NoteAllocated(p);
    return p;
}

void* realloc(void* old, size_t size) {
    int64_t oldSize = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    if (p) {
        g_live.fetch_sub(oldSize, std::memory_order_relaxed);
        NoteAllocated(p);
    } else if (old && size == 0) {
        // realloc(p, 0) freed the block.
        g_live.fetch_sub(oldSize, std::memory_order_relaxed);
    }
    return p;
}

void free(void* p) {
    NoteFreed(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    NoteAllocated(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* p = memalign(alignment, size);
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

}  // extern "C"

bool HeapCountingAvailable() { return true; }

void ResetHeapPeak() {
    g_base = g_live.load();
    g_peak.store(g_base);
}

int64_t HeapPeakBytes() { return g_peak.load() - g_base; }

#else

bool HeapCountingAvailable() { return false; }
void ResetHeapPeak() {}
int64_t HeapPeakBytes() { return 0; }

#endif
