// Fuzz target for the scene reader: any input must be refused with a diagnostic or give a
// world, never crash, hang or leak; a world it gives must write a document that reads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dynamics/pvWorld.h"
#include "pvJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pvJson json(size % 2 == 1);
    pvWorld* world = json.readFromString(text);
    if (!world) return 0;

    const std::string written = json.writeToString(world);
    pvJson again;
    pvWorld* copy = again.readFromString(written);
    if (!copy) __builtin_trap();
    delete copy;
    delete world;
    return 0;
}
