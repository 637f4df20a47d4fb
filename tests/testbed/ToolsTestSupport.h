// Helpers for the tests of the testbed's tools and of pivex-run: a private scratch
// directory, whole-file reads, PNG decoding and a world's bodies as a sorted list, for
// comparing a world with one read back from its document (reading reverses the lists).
#ifndef TESTS_TESTBED_TOOLS_TEST_SUPPORT_H
#define TESTS_TESTBED_TOOLS_TEST_SUPPORT_H

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "Screenshot.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "stb_image.h"
#include "support/TempPath.h"

/// A fresh directory in the temporary directory, removed with everything in it at the end of the scope.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string path = TempPathTemplate("pivex-tools");
        if (mkdtemp(&path[0]) != nullptr) {
            m_path = path;
        }
    }
    ~ScratchDirectory() {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

/// The bytes of a file, "" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

/// The pixels of PNG bytes; empty when they are no PNG.
inline RgbImage DecodePng(const std::string& bytes) {
    RgbImage image;
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                int(bytes.size()), &w, &h, &channels, 3);
    if (data == nullptr) {
        return image;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(data, data + size_t(w) * size_t(h) * 3);
    stbi_image_free(data);
    return image;
}

/// What identifies a body in a document: its type, fixture count, position and angle.
using BodyState = std::tuple<int, int, float32, float32, float32>;

/// Every body of the world, sorted, so that two worlds compare whatever their list order.
inline std::vector<BodyState> SortedBodies(const pvWorld* world) {
    std::vector<BodyState> bodies;
    for (const pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        int fixtures = 0;
        for (const pvFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++fixtures;
        }
        bodies.emplace_back(int(b->GetType()), fixtures, b->GetPosition().x, b->GetPosition().y, b->GetAngle());
    }
    std::sort(bodies.begin(), bodies.end());
    return bodies;
}

#endif
