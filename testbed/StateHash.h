// The state hash of a world: one 64-bit number that changes when any body's position,
// angle or velocity changes by a single bit. The scenes' golden table and pivex-run both
// print it, so a run from the command line can be checked against the recorded one.
#ifndef TESTBED_STATE_HASH_H
#define TESTBED_STATE_HASH_H

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dynamics/pvBody.h"
#include "dynamics/pvWorld.h"

/// FNV-1a over the bit patterns of every body's position, angle, linear and angular
/// velocity, in body-list order (newest body first); bytes of each float least
/// significant first.
inline uint64_t SceneStateHash(const pvWorld* world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float32 f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (const pvBody* b = world->GetBodyList(); b; b = b->GetNext()) {
        mix(b->GetPosition().x);
        mix(b->GetPosition().y);
        mix(b->GetAngle());
        mix(b->GetLinearVelocity().x);
        mix(b->GetLinearVelocity().y);
        mix(b->GetAngularVelocity());
    }
    return h;
}

/// The hash as the golden table writes it: 16 lower-case hex digits.
inline std::string FormatStateHash(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

#endif
