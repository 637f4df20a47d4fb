// Runs a world program decoded from bytes: a sequence of public engine calls (bodies,
// fixtures of every shape kind, joints of every kind, setters, forces, queries, ray casts and
// steps), some of them issued from inside the contact filter, the contact listener, the
// destruction listener and the query and ray-cast callbacks. After every step, and when the
// world is taken apart at the end, it checks the world's invariants. Shared by the libFuzzer
// target and the test that replays the committed inputs.
#ifndef PV_WORLD_FUZZ_DRIVER_H
#define PV_WORLD_FUZZ_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/// Runs the program in data; returns an empty string when every check held, otherwise a
/// description of the first failed check (the operation count and what broke).
/// trace, when not null, receives one line per operation with the numbers it decoded.
std::string pvRunWorldProgram(const uint8_t* data, size_t size, std::FILE* trace = nullptr);

#endif
