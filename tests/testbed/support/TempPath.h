// Where the tests put their scratch files: the directory in TMPDIR when it is set, else /tmp.
#ifndef PV_TESTS_TEMP_PATH_H
#define PV_TESTS_TEMP_PATH_H

#include <cstdlib>
#include <string>

/// A mkdtemp/mkstemp template "<temp dir>/<name>-XXXXXX".
inline std::string TempPathTemplate(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    std::string base = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
    return base + "/" + name + "-XXXXXX";
}

#endif
