// Fuzz target for the snapshot restore: any input must be refused with a reason or give a world,
// never crash, hang or leak. The first byte chooses how the rest is used: as a whole snapshot (the
// header's checks), or as a payload sealed with a valid header and checksum, which is what a
// snapshot crafted on purpose looks like (the content's checks). A world it gives must save to
// bytes that restore again to a world that saves the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dynamics/pvSnapshot.h"
#include "dynamics/pvWorld.h"

namespace {

uint64_t Fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The header of format version 1 around a payload (see pvSnapshot.cpp).
std::vector<uint8_t> Seal(const uint8_t* payload, size_t size) {
    static const uint8_t kMagic[8] = {0x89, 'P', 'V', 'S', 'N', 'A', 'P', 0x0A};
    std::vector<uint8_t> bytes(32 + size);
    std::memcpy(bytes.data(), kMagic, 8);
    bytes[8] = 1;
    for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    if (size > 0) std::memcpy(bytes.data() + 32, payload, size);
    uint64_t h = Fnv1a(14695981039346656037ull, bytes.data(), 24);
    h = Fnv1a(h, bytes.data() + 32, size);
    for (int i = 0; i < 8; ++i) bytes[24 + i] = static_cast<uint8_t>(h >> (8 * i));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 24)) return 0;
    std::vector<uint8_t> bytes = (data[0] & 1) ? std::vector<uint8_t>(data + 1, data + size) : Seal(data + 1, size - 1);

    pvSnapshotError error;
    pvWorld* world = pvSnapshot::RestoreFrom(bytes.data(), static_cast<int32>(bytes.size()), nullptr, &error);
    if (world == nullptr) {
        if (error.message[0] == '\0') __builtin_trap();
        return 0;
    }

    pvSnapshot saved;
    if (!saved.Save(world, nullptr, &error)) __builtin_trap();
    pvWorld* copy = saved.Restore(nullptr, &error);
    if (copy == nullptr) __builtin_trap();
    pvSnapshot again;
    if (!again.Save(copy, nullptr, &error) || again.GetSize() != saved.GetSize() ||
        std::memcmp(again.GetData(), saved.GetData(), static_cast<size_t>(saved.GetSize())) != 0) {
        __builtin_trap();
    }
    delete copy;
    delete world;
    return 0;
}
