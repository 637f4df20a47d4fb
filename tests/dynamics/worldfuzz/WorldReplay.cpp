// Replays world programs and prints what each one did: replay FILE... Exits non-zero when
// one of them fails a check. For looking into an input the fuzzer kept.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WorldFuzzDriver.h"

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s:", argv[i]);
        const std::string failure =
            pvRunWorldProgram(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stdout);
        std::printf("%s: %s\n", argv[i], failure.empty() ? "ok" : failure.c_str());
        if (!failure.empty()) status = 1;
    }
    return status;
}
