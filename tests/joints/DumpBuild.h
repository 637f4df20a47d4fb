// Compiles the text of a world dump into a small program that rebuilds the world and
// prints its signature, so that a test can compare the rebuilt world with the dumped one.
// A test target that uses it calls pivex_dump_build() in its CMakeLists.txt.
#ifndef PV_DUMP_BUILD_H
#define PV_DUMP_BUILD_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DumpBuildConfig.h"
#include "WorldSignature.h"

namespace dumpbuild {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Pastes dump into a function with a world pointer named m_world, builds the program
/// `name` in the build folder with the library's compiler and flags, runs it and returns
/// the signature of the world it rebuilt. Records a failure and returns nothing when the
/// program does not build or run.
inline std::vector<std::string> RebuildWorld(const std::string& dump, const std::string& name) {
    const std::string dir = PV_DUMP_BUILD_DIR;
    const std::string source = dir + "/" + name + ".cpp";
    const std::string program = dir + "/" + name;
    const std::string output = dir + "/" + name + ".txt";
    {
        std::ofstream out(source);
        out << "// Built by a world dump test from the text of pvWorld::Dump.\n"
               "#include <cstddef>\n#include <cstdio>\n#include \"WorldSignature.h\"\n\n"
               "static void Rebuild(pvWorld* m_world) {\n"
            << dump
            << "}\n\n"
               "int main() {\n"
               "    pvWorld world(pvVec2(0.0f, 0.0f));\n"
               "    Rebuild(&world);\n"
               "    for (const std::string& line : signature::DescribeWorld(world, true)) {\n"
               "        std::printf(\"%s\\n\", line.c_str());\n"
               "    }\n"
               "    return 0;\n"
               "}\n";
    }
    std::remove(program.c_str());
    std::string compile = std::string(PV_DUMP_BUILD_CXX) + " -std=c++17 -pedantic-errors " + PV_DUMP_BUILD_FLAGS + " -I" +
                          PV_DUMP_BUILD_ENGINE + " -I" + PV_DUMP_BUILD_SUPPORT + " " + source + " " +
                          PV_DUMP_BUILD_LIBRARY + " -o " + program;
    if (std::system(compile.c_str()) != 0) {
        ADD_FAILURE() << "the dump does not compile: " << compile << "\n" << dump;
        return {};
    }
    if (std::system((program + " > " + output).c_str()) != 0) {
        ADD_FAILURE() << "the rebuilt program failed: " << program;
        return {};
    }
    std::vector<std::string> lines;
    std::stringstream rebuilt(ReadFile(output));
    std::string line;
    while (std::getline(rebuilt, line)) {
        lines.push_back(line);
    }
    return lines;
}

/// Expects the signature of a world rebuilt from a dump of original to match original's
/// line by line (recomputed values within a tolerance).
inline void ExpectSameWorld(const std::vector<std::string>& rebuilt, const pvWorld& original) {
    std::vector<std::string> expected = signature::DescribeWorld(original, false);
    ASSERT_EQ(rebuilt.size(), expected.size());
    for (size_t n = 0; n < rebuilt.size(); ++n) {
        std::string why;
        EXPECT_TRUE(signature::SameLine(rebuilt[n], expected[n], &why))
            << "line " << n << ": " << why << "\nrebuilt:  " << rebuilt[n] << "\noriginal: " << expected[n];
    }
}

}  // namespace dumpbuild

#endif
