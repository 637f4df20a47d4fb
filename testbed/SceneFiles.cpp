#include "SceneFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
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

// A body index of a joint, pointed at the body's place in the reversed array when it is
// one of [0, count); anything else is left for the reader to refuse as before.
void ReverseBodyIndex(Json::Value* joint, const char* key, Json::ArrayIndex count) {
    if (!joint->isMember(key)) {
        return;
    }
    Json::Value& index = (*joint)[key];
    if (index.isInt64() && index.asInt64() >= 0 && index.asInt64() < Json::Int64(count)) {
        index = Json::Value(Json::Int64(count - 1 - Json::ArrayIndex(index.asInt64())));
    }
}

void ReverseArray(Json::Value* array) {
    if (!array->isArray() || array->size() < 2) {
        return;
    }
    Json::Value reversed(Json::arrayValue);
    for (Json::ArrayIndex i = array->size(); i > 0; --i) {
        reversed.append((*array)[i - 1]);
    }
    *array = reversed;
}

bool IsGear(const Json::Value& joint) {
    return joint.isObject() && joint.isMember("type") && joint["type"].isString() && joint["type"].asString() == "gear";
}

// The document with its arrays turned round: the reader creates objects in array order
// and the engine's lists put the newest first, so reading alone reverses every list of
// the written world. Read from this, the world's bodies, fixtures and joints (gear joints
// after the others, as documents hold them) come out in the written world's order.
Json::Value InWritingOrder(Json::Value document) {
    if (!document.isObject()) {
        return document;
    }
    Json::ArrayIndex bodyCount = 0;
    if (document.isMember("body") && document["body"].isArray()) {
        Json::Value& bodies = document["body"];
        bodyCount = bodies.size();
        ReverseArray(&bodies);
        for (Json::ArrayIndex i = 0; i < bodies.size(); ++i) {
            if (bodies[i].isObject() && bodies[i].isMember("fixture")) {
                ReverseArray(&bodies[i]["fixture"]);
            }
        }
    }
    if (!document.isMember("joint") || !document["joint"].isArray()) {
        return document;
    }
    // Gear joints name the joints they couple by creation index: the other joints in
    // array order first, then the gear joints.
    Json::Value others(Json::arrayValue), gears(Json::arrayValue);
    for (const Json::Value& joint : document["joint"]) {
        (IsGear(joint) ? gears : others).append(joint);
    }
    ReverseArray(&others);
    ReverseArray(&gears);
    const Json::ArrayIndex otherCount = others.size();
    const Json::ArrayIndex created = otherCount + gears.size();
    Json::Value joints(Json::arrayValue);
    for (Json::Value joint : others) {
        if (joint.isObject()) {
            ReverseBodyIndex(&joint, "bodyA", bodyCount);
            ReverseBodyIndex(&joint, "bodyB", bodyCount);
        }
        joints.append(joint);
    }
    for (Json::Value joint : gears) {
        if (joint.isObject()) {
            ReverseBodyIndex(&joint, "bodyA", bodyCount);
            ReverseBodyIndex(&joint, "bodyB", bodyCount);
            for (const char* key : {"joint1", "joint2"}) {
                if (!joint.isMember(key)) {
                    continue;
                }
                Json::Value& index = joint[key];
                if (index.isInt64() && index.asInt64() >= 0 && index.asInt64() < Json::Int64(created)) {
                    Json::ArrayIndex i = Json::ArrayIndex(index.asInt64());
                    i = i < otherCount ? otherCount - 1 - i : otherCount + (created - 1 - i);
                    index = Json::Value(Json::Int64(i));
                }
            }
        }
        joints.append(joint);
    }
    document["joint"] = joints;
    return document;
}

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
    // The reader's messages name objects by their place in the document as written, so
    // they come from that first read; the world is then built again in writing order.
    SplitLines(text, messages);
    if (world == nullptr) {
        return nullptr;
    }
    Json::Value document;
    bool parsed = false;
    try {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json::Reader reader;
        parsed = reader.parse(bytes, document, false);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed) {
        // The file changed under us; keep the world as first read.
        return world;
    }
    pvWorld* ordered = nullptr;
    {
        CoutCapture repeated;
        pvJson json;
        ordered = json.j2pvWorld(InWritingOrder(document));
    }
    if (ordered == nullptr) {
        return world;
    }
    delete world;
    return ordered;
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
