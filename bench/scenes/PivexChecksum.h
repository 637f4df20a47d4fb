// The state checksum of a Pivex world, as pivex-bench prints it and the golden
// tests compare it, and the world of a scene built on Pivex.
#ifndef PIVEX_BENCH_PIVEX_CHECKSUM_H
#define PIVEX_BENCH_PIVEX_CHECKSUM_H

#include <cstdint>

class pvWorld;
class BenchScene;

/// Hash of every body's position, angle, linear and angular velocity, bit for bit, in
/// the order of the world's body list.
uint64_t PivexStateChecksum(const pvWorld& world);

/// The world of a scene made by CreatePivexScene; null for a scene of another engine.
pvWorld* PivexSceneWorld(BenchScene* scene);

#endif
