#include "SceneFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "dynamics/pvWorld.h"
#include "pvJson.h"

namespace {

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Writes everything or reports why not; the descriptor is closed either way.
bool WriteAndClose(int fd, const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : EIO);
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    if (close(fd) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// Sends what the serializer prints to a string for as long as it lives.
class CoutCapture {
  public:
    CoutCapture() : m_saved(std::cout.rdbuf(m_text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_saved); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return m_text.str(); }

  private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

void SplitLines(const std::string& text, std::vector<std::string>* lines) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines->push_back(line);
    }
}

}  // namespace

std::string NumberedFileName(const char* prefix, int32 number, const char* suffix) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%03d", int(number));
    return std::string(prefix) + digits + suffix;
}

bool WriteNumberedFile(const std::string& directory, const char* prefix, const char* suffix,
                       const std::string& bytes, std::string* name, std::string* error) {
    for (int32 number = 1; number <= kMaxFileNumber; ++number) {
        std::string candidate = NumberedFileName(prefix, number, suffix);
        std::string path = JoinPath(directory, candidate);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            *error = std::strerror(errno);
            return false;
        }
        if (!WriteAndClose(fd, bytes, error)) {
            unlink(path.c_str());
            return false;
        }
        *name = candidate;
        return true;
    }
    *error = "every number up to " + std::to_string(kMaxFileNumber) + " is taken";
    return false;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (!WriteAndClose(fd, bytes, error)) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

std::string WorldDocument(pvWorld* world) {
    pvJson json(true);
    return json.writeToString(world);
}

bool SaveWorldDocument(pvWorld* world, const std::string& directory, std::string* name, std::string* error) {
    if (world == nullptr) {
        *error = "there is no world to save";
        return false;
    }
    return WriteNumberedFile(directory, "pivex-scene-", ".json", WorldDocument(world), name, error);
}

pvWorld* ReadWorldDocument(const std::string& path, std::vector<std::string>* messages) {
    struct stat info;
    // A directory, a pipe or a device would be read to its end, which may never come.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        messages->push_back("Could not open file " + path + " for reading: not a regular file");
        return nullptr;
    }
    pvWorld* world = nullptr;
    std::string text;
    {
        CoutCapture capture;
        pvJson json;
        world = json.readFromFile(path.c_str());
        text = capture.Text();
    }
    SplitLines(text, messages);
    return world;
}

void TitleNotice::Show(const std::string& text, int32 nowMs) {
    m_text = text;
    m_shownAt = nowMs;
    m_shown = true;
}

const char* TitleNotice::Text(int32 nowMs) const {
    if (!m_shown) {
        return nullptr;
    }
    // In 64 bits: the millisecond clock may wrap between two readings.
    int64_t age = int64_t(nowMs) - int64_t(m_shownAt);
    return age >= 0 && age < kMilliseconds ? m_text.c_str() : nullptr;
}
