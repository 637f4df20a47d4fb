// Heap accounting of the scene benchmark: the program replaces the C allocation
// functions with thin wrappers around the C library's own allocator that keep the
// live and the peak number of bytes, so that both engines' heap use is measured
// alike, whatever allocator they call internally.
#ifndef PIVEX_BENCH_HEAP_COUNTER_H
#define PIVEX_BENCH_HEAP_COUNTER_H

#include <cstdint>

/// True when the counting wrappers are built into the program.
bool HeapCountingAvailable();

/// Starts a new peak measurement from the current live size.
void ResetHeapPeak();

/// The largest live heap size (usable bytes of live blocks) since ResetHeapPeak,
/// minus the live size at that moment.
int64_t HeapPeakBytes();

#endif
