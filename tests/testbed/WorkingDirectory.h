// Scenes that load files by name read them from the working directory, as the testbed does
// from testbed/data/. The tests create such scenes inside a ScopedWorkingDirectory.
#ifndef TESTS_TESTBED_WORKING_DIRECTORY_H
#define TESTS_TESTBED_WORKING_DIRECTORY_H

#include <unistd.h>

#include <cstdlib>
#include <string>

/// Makes a directory the working directory for its lifetime, then goes back to the one before.
class ScopedWorkingDirectory {
  public:
    explicit ScopedWorkingDirectory(const std::string& directory) {
        char* previous = getcwd(nullptr, 0);
        if (previous != nullptr) {
            m_previous = previous;
            std::free(previous);
            m_entered = chdir(directory.c_str()) == 0;
        }
    }
    ~ScopedWorkingDirectory() {
        if (m_entered && chdir(m_previous.c_str()) != 0) {
            std::abort();  // the rest of the run would read files from the wrong place
        }
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    /// Whether the directory could be entered.
    bool Entered() const { return m_entered; }

  private:
    std::string m_previous;
    bool m_entered = false;
};

#endif
