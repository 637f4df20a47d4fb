// Compile-time configuration: the assertion handler, the allocation and log
// hooks' switches, and the build switches. This is the only header that reads
// macros from the build line.
#ifndef PV_CONFIG_H
#define PV_CONFIG_H

// PV_ENABLE_ASSERTS: set by the build (option PIVEX_ENABLE_ASSERTS) to keep
// caller-error checks in optimised builds; debug builds (no NDEBUG) have them too.
#if defined(PV_ENABLE_ASSERTS) || !defined(NDEBUG)
#define PV_ASSERTS_ON 1
#else
#define PV_ASSERTS_ON 0
#endif

// True when the translation unit is built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define PV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_ASAN 1
#endif
#endif
#ifndef PV_ASAN
#define PV_ASAN 0
#endif

#if PV_ASAN
#include <sanitizer/asan_interface.h>
/// Marks a memory range as unusable until unpoisoned; only active under AddressSanitizer.
#define PV_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
/// Marks a memory range as usable again.
#define PV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define PV_POISON(p, n) ((void)(p), (void)(n))
#define PV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

/// Reports a failed assertion on standard error and aborts the process.
[[noreturn]] void pvAssertFailed(const char* expression, const char* file, int line);

#if PV_ASSERTS_ON
/// Checks a caller contract; compiled out of release builds.
#define pvAssert(c) ((c) ? (void)0 : pvAssertFailed(#c, __FILE__, __LINE__))
#else
#define pvAssert(c) ((void)0)
#endif

/// Marks a parameter or value as intentionally unused.
#define PV_NOT_USED(x) ((void)(x))

// Inlines a small helper of a hot loop into every caller.
#if defined(__GNUC__) || defined(__clang__)
#define PV_FORCE_INLINE inline __attribute__((always_inline))
#else
#define PV_FORCE_INLINE inline
#endif

#endif
