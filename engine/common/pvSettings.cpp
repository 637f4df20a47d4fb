/*
 * Backs the engine's heap, log and assertion hooks with the C runtime; a failed assertion reports
 * to stderr and never returns.
 */
#include "common/pvSettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

pvVersion pv_version = {2, 3, 0};

void* pvAlloc(int32 size) {
    return std::malloc(static_cast<size_t>(size));
}

void pvFree(void* mem) {
    std::free(mem);
}

void pvLog(const char* string, ...) {
    va_list args;
    va_start(args, string);
    std::vfprintf(stdout, string, args);
    va_end(args);
}

void pvAssertFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "pivex assertion failed: %s (%s:%d)\n", expression, file, line);
    // Pushes the message out first, since abort need not flush streams.
    std::fflush(stderr);
    std::abort();
}
