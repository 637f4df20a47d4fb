// Every registered scene run the way the shell runs it, under a real GL context:
// 600 frames with the default settings, and a shorter run with every draw switch on
// while a body is dragged and bombs fly. Nothing may crash, report a GL error or
// leave a body at a non-finite position.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "GlContext.h"
#include "ShellLogic.h"
#include "Test.h"
#include "TestRegistry.h"
#include "WorkingDirectory.h"
#include "dynamics/pvBody.h"

namespace {

// Centres the view on (0, 20) at zoom 1. GL_PROJECTION stays the current matrix mode, so Frame has
// to select GL_MODELVIEW itself.
void ApplyTestView() {
    Viewport viewport;
    viewport.width = kGlWindowWidth;
    viewport.height = kGlWindowHeight;
    glViewport(0, 0, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    pvVec2 lower, upper;
    ViewBounds(pvVec2(0.0f, 20.0f), 1.0f, viewport, &lower, &upper);
    gluOrtho2D(lower.x, upper.x, lower.y, upper.y);
}

void Frame(Test* test, Settings* settings, const char* title) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Set anew before every step, below the title, which is drawn at row 15.
    test->SetTextLine(30);
    // At this rate 600 frames cover ten simulated seconds.
    settings->hertz = 60.0f;
    test->Step(settings);
    test->DrawTitle(5, 15, title);
    glutSwapBuffers();
}

::testing::AssertionResult AllBodiesFinite(pvWorld* world) {
    int index = 0;
    for (pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext(), ++index) {
        pvVec2 p = b->GetPosition();
        pvVec2 v = b->GetLinearVelocity();
        // Angle and velocity are tested as well, but the message prints only the position. A
        // failure that shows finite coordinates therefore points to one of those two.
        if (!pvIsValid(p.x) || !pvIsValid(p.y) || !pvIsValid(b->GetAngle()) || !pvIsValid(v.x) ||
            !pvIsValid(v.y)) {
            return ::testing::AssertionFailure()
                   << "body " << index << " is at (" << p.x << ", " << p.y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

/// Scenes whose frame never steps their world (they call the collision routines or a tree
/// of their own directly), so that their step count stays 0.
bool StepsItsWorld(const char* title) {
    for (const char* name : {"PolyCollision", "Dynamic Tree"}) {
        if (std::string(title) == name) {
            return false;
        }
    }
    return true;
}

/// First dynamic body that is not the bomb, or null.
pvBody* SomeDynamicBody(Test* test) {
    for (pvBody* b = test->GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        // The bomb is dynamic too and is launched before the drag starts, so it is left out to
        // make the drag hold a body of the scene.
        if (b->GetType() == pv_dynamicBody && b != test->GetBomb()) {
            return b;
        }
    }
    return nullptr;
}

class SceneSmoke : public ::testing::TestWithParam<int32> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(GlReady()) << GlError();
        ApplyTestView();
        m_entry = g_testEntries + GetParam();
        // Where the program runs, so that scenes find their documents.
        ScopedWorkingDirectory inData(TESTBED_DATA_DIR);
        m_test.reset(m_entry->createFcn());
    }

    const TestEntry* m_entry = nullptr;
    // The leading :: is required, because inside a fixture plain Test means the framework's own
    // class.
    std::unique_ptr<::Test> m_test;
};

TEST_P(SceneSmoke, Runs600FramesWithTheDefaultSettings) {
    Settings settings;
    for (int frame = 1; frame <= 600; ++frame) {
        Frame(m_test.get(), &settings, m_entry->name);
        if (frame % 100 == 0) {
            ASSERT_TRUE(AllBodiesFinite(m_test->GetWorld())) << "frame " << frame;
        }
    }
    EXPECT_EQ(m_test->GetStepCount(), StepsItsWorld(m_entry->name) ? 600 : 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(SceneSmoke, RunsWithEveryDrawSwitchOnWhileDraggingAndBombing) {
    Settings settings;
    settings.drawShapes = settings.drawJoints = settings.drawAABBs = 1;
    settings.drawContactPoints = settings.drawContactNormals = settings.drawContactImpulses = 1;
    settings.drawFrictionImpulses = settings.drawCenterOfMasses = 1;
    settings.drawStatistics = settings.drawProfile = 1;

    for (int frame = 1; frame <= 150; ++frame) {
        if (frame == 20) {
            m_test->LaunchBomb();
        }
        if (frame == 30) {
            if (pvBody* body = SomeDynamicBody(m_test.get())) {
                m_test->MouseDown(body->GetWorldCenter());
            }
        }
        if (frame > 30 && frame < 90) {
            m_test->MouseMove(pvVec2(0.1f * float32(frame - 30), 25.0f));
        }
        if (frame == 60) {
            settings.drawContactNormals = 0;  // impulses instead of normals
        }
        if (frame == 90) {
            m_test->MouseUp(pvVec2(6.0f, 25.0f));
            m_test->ShiftMouseDown(pvVec2(-10.0f, 30.0f));
        }
        if (frame > 90 && frame < 100) {
            m_test->MouseMove(pvVec2(-11.0f, 30.0f));
        }
        if (frame == 100) {
            m_test->MouseUp(pvVec2(-11.0f, 30.0f));
        }
        if (frame == 120) {
            settings.pause = 1;
        }
        if (frame == 130) {
            settings.singleStep = 1;
        }
        Frame(m_test.get(), &settings, m_entry->name);
    }
    EXPECT_TRUE(AllBodiesFinite(m_test->GetWorld()));
    EXPECT_EQ(m_test->GetStepCount(), StepsItsWorld(m_entry->name) ? 120 : 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The framework accepts only letters, digits and underscores in test names and needs them unique,
// so two scenes must not differ in punctuation or spaces alone.
std::string SceneName(const ::testing::TestParamInfo<int32>& info) {
    std::string name;
    for (const char* c = g_testEntries[info.param].name; *c != '\0'; ++c) {
        // The cast matters because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name;
}

// Range excludes its end, so the indices run from 0 to the count minus one.
INSTANTIATE_TEST_SUITE_P(Registry, SceneSmoke, ::testing::Range(0, CountTestEntries(g_testEntries)),
                         SceneName);

}  // namespace
