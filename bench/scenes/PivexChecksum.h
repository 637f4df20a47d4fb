// The state checksum of a Pivex world, as pivex-bench prints it and the golden
// tests compare it.
#ifndef PIVEX_BENCH_PIVEX_CHECKSUM_H
#define PIVEX_BENCH_PIVEX_CHECKSUM_H

#include <cstdint>

class pvWorld;

/// Hash of every body's position, angle, linear and angular velocity, bit for bit, in
/// the order of the world's body list.
uint64_t PivexStateChecksum(const pvWorld& world);

#endif
