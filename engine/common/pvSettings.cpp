#include "common/pvSettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

pvVersion pv_version = {2, 3, 0};

namespace {

int32 s_allocationCount = 0;

}  // namespace

void* pvAlloc(int32 size) {
    void* mem = std::malloc(static_cast<size_t>(size));
    if (mem != nullptr) ++s_allocationCount;
    return mem;
}

void pvFree(void* mem) {
    if (mem == nullptr) return;
    --s_allocationCount;
    std::free(mem);
}

int32 pvGetAllocationCount() {
    return s_allocationCount;
}

void pvLog(const char* string, ...) {
    va_list args;
    va_start(args, string);
    std::vfprintf(stdout, string, args);
    va_end(args);
}

void pvAssertFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "pivex assertion failed: %s (%s:%d)\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}
