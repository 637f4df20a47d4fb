// Helpers for the scene tests: a scene found by its list title, driven frame by frame
// through the same calls the shell makes, with its text lines captured.
#ifndef TESTS_TESTBED_SCENE_TEST_SUPPORT_H
#define TESTS_TESTBED_SCENE_TEST_SUPPORT_H

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Settings.h"
#include "StateHash.h"
#include "Test.h"
#include "TestRegistry.h"
#include "TextCapture.h"
#include "WorkingDirectory.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

/// Registry row of the scene with this title, -1 if the list has none.
inline int32 SceneRow(const char* title) { return FindTestEntry(g_testEntries, title); }

/// The title of a registry row with everything but letters and digits dropped: a test name.
inline std::string SceneTestName(int32 row) {
    std::string name;
    for (const char* c = g_testEntries[row].name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name;
}

/// The contact between two fixtures, in either order, or null when they have none.
inline pvContact* ContactBetween(pvFixture* a, pvFixture* b) {
    for (pvContactEdge* e = a->GetBody()->GetContactList(); e != nullptr; e = e->next) {
        pvContact* c = e->contact;
        if ((c->GetFixtureA() == a && c->GetFixtureB() == b) || (c->GetFixtureA() == b && c->GetFixtureB() == a)) {
            return c;
        }
    }
    return nullptr;
}

/// The world's bodies in the order they were created (the world lists them newest first).
inline std::vector<pvBody*> BodiesInCreationOrder(pvWorld* world) {
    std::vector<pvBody*> bodies;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        bodies.push_back(b);
    }
    return std::vector<pvBody*>(bodies.rbegin(), bodies.rend());
}

#ifndef TESTBED_DATA_DIR
#error "TESTBED_DATA_DIR must name testbed/data, where the shell runs the scenes"
#endif

/// A scene run without a window, as the shell runs it: created in testbed/data (the
/// working directory run.sh gives the program, where the scenes' documents are), then
/// each frame resets the text cursor, copies the settings in and calls Step; keys go to
/// Keyboard and KeyboardUp.
/// Text lines go to `text` (those of the last frame only); GL calls reach no context
/// and draw nothing. The random generator is seeded as a fresh process has it, so
/// that a scene that draws random numbers is the same in every test.
class SceneDriver {
  public:
    /// The scene of the list row with this title; scene() is null when there is none.
    explicit SceneDriver(const char* title) {
        int32 row = SceneRow(title);
        std::srand(1);
        if (row >= 0) {
            ScopedWorkingDirectory inData(TESTBED_DATA_DIR);
            m_test.reset(g_testEntries[row].createFcn());
        }
    }
    /// A scene made by the caller (owned from now on).
    explicit SceneDriver(Test* test) : m_test(test) {}

    Test* scene() { return m_test.get(); }
    pvWorld* world() { return m_test->GetWorld(); }

    /// One frame; the captured text then holds exactly this frame's lines.
    void Frame() {
        text.Clear();
        m_test->SetTextLine(30);
        m_test->Step(&settings);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    /// A key pressed (the shell passes every key it does not handle itself).
    void Press(unsigned char key) { m_test->Keyboard(key); }
    /// A key released.
    void Release(unsigned char key) { m_test->KeyboardUp(key); }
    /// A key held down for a number of frames, then released.
    void Hold(unsigned char key, int frames) {
        Press(key);
        Frames(frames);
        Release(key);
    }

    /// True when some line of the last frame starts with prefix.
    bool Printed(const std::string& prefix) const { return text.FindPrefix(prefix) >= 0; }

    Settings settings;
    TextCapture text;

  private:
    std::unique_ptr<Test> m_test;
};

#endif
