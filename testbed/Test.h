// The base of every testbed scene: it owns the scene's world, applies the panel's
// settings to it each frame, steps and draws it, prints statistics and timings,
// captures contact points, drags dynamic bodies with a mouse joint and fires bombs.
#ifndef TESTBED_TEST_H
#define TESTBED_TEST_H

#include <cstdlib>

#include "DebugDraw.h"
#include "Settings.h"
#include "TestRegistry.h"
#include "collision/pvCollision.h"
#include "dynamics/pvTimeStep.h"
#include "dynamics/pvWorld.h"
#include "dynamics/pvWorldCallbacks.h"

class Test;
class pvMouseJoint;

/// Largest random integer the scenes' random helper takes from rand().
constexpr int32 randLimit = 32767;

/// A random number in [-1, 1] from the unseeded standard generator.
inline float32 randomFloat() {
    float32 r = float32(std::rand() & randLimit);
    r /= float32(randLimit);
    return 2.0f * r - 1.0f;
}

/// A random number in [lo, hi] from the unseeded standard generator.
inline float32 randomFloat(float32 lo, float32 hi) {
    float32 r = float32(std::rand() & randLimit);
    r /= float32(randLimit);
    return (hi - lo) * r + lo;
}

/// Contact points captured in one step; points beyond this are dropped.
const int32 maxContactPoints = 2048;

/// One captured contact point.
struct ContactPointInfo {
    pvFixture* fixtureA;
    pvFixture* fixtureB;
    pvVec2 normal;          ///< world normal, from A to B
    pvVec2 position;        ///< world position of this manifold point
    pvPointState state;     ///< of this point in the new manifold relative to the old one
    float32 normalImpulse;  ///< as stored at pre-solve time (the warm-start value)
    float32 tangentImpulse;
};

/// Clears the scene's mouse joint when the world destroys it with a body; tells the
/// scene about every other joint destroyed that way.
class DestructionListener : public pvDestructionListener {
  public:
    void SayGoodbye(pvFixture* fixture) override { PV_NOT_USED(fixture); }
    void SayGoodbye(pvJoint* joint) override;

    Test* m_test = nullptr;
};

/// Finds the first dynamic fixture that contains a point.
class QueryCallback : public pvQueryCallback {
  public:
    explicit QueryCallback(const pvVec2& point) : m_point(point), m_fixture(nullptr) {}

    /// Keeps the fixture and stops when its body is dynamic and it contains m_point.
    bool ReportFixture(pvFixture* fixture) override;

    pvVec2 m_point;
    pvFixture* m_fixture;
};

// [SECTION] Pure parts of a frame, shared with the tests

/// The time step of one frame: 1 / hertz (0 when hertz <= 0), and 0 while paused unless a
/// single step is wanted, which this consumes (clears settings->singleStep).
float32 FrameTimeStep(Settings* settings);

/// The renderer's flag word for the draw switches: shapes, joints, boxes and centres of mass.
uint32 DrawFlagsFor(const Settings& settings);

/// Per field: maximum = max(maximum, current) and total += current.
void AccumulateProfile(const pvProfile& current, pvProfile* maximum, pvProfile* total);

/// Per field total / stepCount; all 0 while stepCount is 0.
pvProfile AverageProfile(const pvProfile& total, int32 stepCount);

/// Launch velocity of a bomb aimed from spawnPoint and released at releasePoint:
/// 30 times the pull, pointing away from the release point.
pvVec2 SlingshotVelocity(const pvVec2& spawnPoint, const pvVec2& releasePoint);

/// A testbed scene. Subclasses build bodies and joints in m_world in their constructor
/// and may override the frame, the keys and the contact callbacks; an override that
/// still wants the base behaviour calls the base version itself.
class Test : public pvContactListener {
  public:
    /// A world with gravity (0, -10) and a static ground body, listeners and renderer installed.
    Test();
    /// Deletes the world and everything in it.
    virtual ~Test();

    /// Captures the manifold points of the contact (up to maxContactPoints per step).
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override;

    /// One frame: applies the settings, steps and draws the world, prints and draws overlays.
    virtual void Step(Settings* settings);
    /// A key the shell does not handle itself.
    virtual void Keyboard(unsigned char key) { PV_NOT_USED(key); }
    /// Any key released.
    virtual void KeyboardUp(unsigned char key) { PV_NOT_USED(key); }
    /// Left press at a world point: grabs the dynamic body under it with a mouse joint.
    virtual void MouseDown(const pvVec2& p);
    /// Left release: lets go of the grabbed body, or fires the bomb being aimed.
    virtual void MouseUp(const pvVec2& p);
    /// A joint other than the mouse joint was destroyed with its body.
    virtual void JointDestroyed(pvJoint* joint) { PV_NOT_USED(joint); }

    /// Pointer moved with a button held: moves the mouse joint's target.
    void MouseMove(const pvVec2& p);
    /// Shift + left press: starts aiming a bomb from p (unless a body is being dragged).
    void ShiftMouseDown(const pvVec2& p);
    /// Starts aiming a bomb from p.
    void SpawnBomb(const pvVec2& p);
    /// Fires the bomb being aimed, with SlingshotVelocity(spawn point, p); nothing if none is aimed.
    void CompleteBombSpawn(const pvVec2& p);
    /// Fires a bomb from a random point at height 30 towards the origin.
    void LaunchBomb();
    /// Replaces the bomb with a new one at position with the given velocity.
    void LaunchBomb(const pvVec2& position, const pvVec2& velocity);
    /// The list title, drawn as screen text at (x, y).
    void DrawTitle(int x, int y, const char* string);

    /// Where the next text line goes (pixels from the top); the shell resets it every frame.
    void SetTextLine(int32 line) { m_textLine = line; }
    int32 GetTextLine() const { return m_textLine; }
    pvWorld* GetWorld() { return m_world; }
    pvBody* GetGroundBody() { return m_groundBody; }
    pvBody* GetBomb() { return m_bomb; }
    pvMouseJoint* GetMouseJoint() { return m_mouseJoint; }
    int32 GetPointCount() const { return m_pointCount; }
    const ContactPointInfo* GetPoints() const { return m_points; }
    int32 GetStepCount() const { return m_stepCount; }
    const pvProfile& GetMaxProfile() const { return m_maxProfile; }
    const pvProfile& GetTotalProfile() const { return m_totalProfile; }

  protected:
    friend class DestructionListener;

    /// Prints one text line at the left margin and moves the cursor 15 pixels down.
    void PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    pvBody* m_groundBody;
    ContactPointInfo m_points[maxContactPoints];
    int32 m_pointCount;
    DestructionListener m_destructionListener;
    DebugDraw m_debugDraw;
    int32 m_textLine;
    pvWorld* m_world;
    pvBody* m_bomb;
    pvMouseJoint* m_mouseJoint;
    pvVec2 m_bombSpawnPoint;
    bool m_bombSpawning;
    pvVec2 m_mouseWorld;
    int32 m_stepCount;
    pvProfile m_maxProfile;
    pvProfile m_totalProfile;
};

#endif
