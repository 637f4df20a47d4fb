// "Sticky projectiles": a launcher wheel fires arrows that fly nose-first under an
// aerodynamic torque and stick into whatever they hit hard enough. Every target fixture
// carries a hardness (the speed an arrow needs to stick); contacts are examined before they
// are solved, and after the step each sticking arrow is welded to its target or melted into
// it as a new fixture. A renderer subclass draws arrows as a line graphic.
#ifndef TESTBED_STICKY_PROJECTILES_H
#define TESTBED_STICKY_PROJECTILES_H

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Whether arrows are drawn as a line graphic ('w' in the scene toggles it).
inline bool g_showArrowGraphic = true;

/// The ordinary renderer, except that arrow polygons become a shaft, a head and fletching.
class StickyProjectilesDebugDraw : public DebugDraw {
  public:
    void DrawSolidPolygon(const pvVec2* vertices, int32 vertexCount, const pvColor& color) override {
        // An arrow's hull puts its two narrow side points at vertices 1 and 3.
        if (!g_showArrowGraphic || vertexCount < 4 || pvDistance(vertices[1], vertices[3]) >= 0.25f) {
            DebugDraw::DrawSolidPolygon(vertices, vertexCount, color);
            return;
        }

        pvVec2 middle = 0.5f * (vertices[1] + vertices[3]);
        pvVec2 across = vertices[3] - vertices[1];
        float32 degrees = std::atan2(across.y, across.x) * 180.0f / pv_pi + 90.0f;

        glPushMatrix();
        glTranslatef(middle.x, middle.y, 0.0f);
        glRotatef(degrees, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);

        // Shaft, red at the head fading to white at the tail.
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex2f(0.2f, 0.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glVertex2f(-1.4f, 0.0f);

        // Head.
        glVertex2f(0.6f, 0.0f);
        glVertex2f(0.2f, 0.075f);
        glVertex2f(0.6f, 0.0f);
        glVertex2f(0.2f, -0.075f);
        glVertex2f(0.2f, 0.075f);
        glVertex2f(0.2f, -0.075f);

        // Fletching, white and red feathers in turn.
        for (float32 x : {-1.4f, -1.3f, -1.2f}) {
            Feather(x);
        }
        glColor3f(1.0f, 0.0f, 0.0f);
        for (float32 x : {-1.35f, -1.25f, -1.15f}) {
            Feather(x);
        }

        glEnd();
        glPopMatrix();
    }

  private:
    static void Feather(float32 x) {
        glVertex2f(x, 0.0f);
        glVertex2f(x - 0.1f, 0.1f);
        glVertex2f(x, 0.0f);
        glVertex2f(x - 0.1f, -0.1f);
    }
};

/// The one renderer of the sticky-projectile scene, for the program's lifetime.
inline StickyProjectilesDebugDraw g_stickyProjectilesDebugDraw;

/// An arrow that is to stick to a target at the end of the step.
struct StickyInfo {
    pvBody* arrowBody;
    pvBody* targetBody;
};

/// The launcher, targets of three hardnesses, hanging and moving planks and a ball.
class kavo_StickyProjectiles : public Test {
  public:
    kavo_StickyProjectiles() {
        m_world->SetDebugDraw(&g_stickyProjectilesDebugDraw);

        m_hardnessLow = 1.0f;
        m_hardnessMid = 5.0f;
        m_hardnessHigh = 100.0f;

        // Floor, ceiling and walls; only the left wall is too hard to stick in at the default speed.
        {
            struct Wall {
                float32 hx, hy;
                pvVec2 center;
                float32* hardness;
            } walls[] = {
                {50.0f, 1.0f, pvVec2(0.0f, 0.0f), &m_hardnessMid},
                {50.0f, 1.0f, pvVec2(0.0f, 100.0f), &m_hardnessMid},
                {1.0f, 50.0f, pvVec2(-50.0f, 50.0f), &m_hardnessHigh},
                {1.0f, 50.0f, pvVec2(50.0f, 50.0f), &m_hardnessMid},
            };
            pvPolygonShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.2f;
            for (const Wall& w : walls) {
                shape.SetAsBox(w.hx, w.hy, w.center, 0.0f);
                fd.userData = w.hardness;
                m_groundBody->CreateFixture(&fd);
            }
        }

        // The launcher turns only when pushed or dragged, against its motor's friction.
        m_launcherBody = CreateLauncher(m_world, m_groundBody, pvVec2(-35.0f, 5.0f), 0.2f);

        // Planks: a static one, two hanging from the ceiling and a moving one.
        {
            pvPolygonShape shape;
            shape.SetAsBox(0.5f, 4.0f);
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.density = 2.0f;
            fd.friction = 0.2f;

            fd.userData = &m_hardnessLow;
            CreatePlank(pv_staticBody, pvVec2(0.0f, 5.0f), -0.17453292f, &fd);

            fd.userData = &m_hardnessMid;
            const pvVec2 hanging[2] = {pvVec2(15.0f, 20.0f), pvVec2(25.0f, 40.0f)};
            for (const pvVec2& p : hanging) {
                pvBody* plank = CreatePlank(pv_dynamicBody, p, 0.0f, &fd);
                pvDistanceJointDef jd;
                jd.bodyA = m_groundBody;
                jd.bodyB = plank;
                jd.localAnchorA = p + pvVec2(0.0f, 5.0f);
                jd.localAnchorB.Set(0.0f, 3.5f);
                jd.length = 1.0f;
                jd.frequencyHz = 0.0f;
                m_world->CreateJoint(&jd);
            }

            m_kinematicBody = CreatePlank(pv_kinematicBody, pvVec2(40.0f, 50.0f), 0.0f, &fd);
        }

        // A ball resting on the moving plank.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(40.0f, 54.75f);
            pvBody* ball = m_world->CreateBody(&bd);
            pvCircleShape circle;
            circle.m_radius = 0.75f;
            pvFixtureDef fd;
            fd.shape = &circle;
            fd.density = 10.0f;
            fd.friction = 0.2f;
            fd.userData = &m_hardnessLow;
            ball->CreateFixture(&fd);
        }

        m_weldMode = true;
        m_launchSpeed = 50.0f;
        LoadArrow();
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'q':
                FireArrow();
                break;
            case 'a':
                m_launchSpeed *= 1.02f;
                break;
            case 's':
                m_launchSpeed *= 0.98f;
                break;
            case 'm':
                m_weldMode = !m_weldMode;
                break;
            case 'w':
                g_showArrowGraphic = !g_showArrowGraphic;
                break;
            default:
                break;
        }
    }

    /// Captures the contact points as every scene does, then records an arrow that hits a
    /// target faster than the target's hardness and lets it pass through for this step.
    /// Circles (the ball, bombs, the launcher) never stick, nor does the arrow still loaded.
    void PreSolve(pvContact* contact, const pvManifold* oldManifold) override {
        Test::PreSolve(contact, oldManifold);
        pvFixture* fixtureA = contact->GetFixtureA();
        pvFixture* fixtureB = contact->GetFixtureB();
        if (IsTarget(fixtureB) && fixtureA->GetType() == pvShape::e_circle) {
            return;
        }
        if (IsTarget(fixtureA)) {
            if (fixtureB->GetType() == pvShape::e_circle) {
                return;
            }
            if (IsProjectile(fixtureB) && Speed(fixtureB) > Hardness(fixtureA)) {
                m_pendingSticks.push_back({fixtureB->GetBody(), fixtureA->GetBody()});
                contact->SetEnabled(false);
                return;
            }
        }
        if (IsTarget(fixtureB) && IsProjectile(fixtureA) && Speed(fixtureA) > Hardness(fixtureB)) {
            m_pendingSticks.push_back({fixtureA->GetBody(), fixtureB->GetBody()});
            contact->SetEnabled(false);
        }
    }

    void Step(Settings* settings) override {
        // The loaded arrow waits on the launcher's rim, pointing outwards.
        m_arrowBody->SetTransform(m_launcherBody->GetWorldPoint(pvVec2(3.5f, 0.0f)), m_launcherBody->GetAngle());

        for (pvBody* arrow : m_firedArrows) {
            if (arrow->GetType() == pv_dynamicBody) {
                ApplyFlightDrag(arrow);
            }
        }

        pvVec2 target(40.0f, 50.0f + 25.0f * std::sin(0.01f * float32(m_stepCount)));
        m_kinematicBody->SetLinearVelocity(target - m_kinematicBody->GetPosition());

        g_stickyProjectilesDebugDraw.SetFlags(DrawFlagsFor(*settings));

        Test::Step(settings);

        StickPendingArrows();

        PrintLine("Use q to fire an arrow");
        PrintLine("Use a/s to change the launch velocity");
        PrintLine("Use m to toggle stick-in mode");
        PrintLine("Use w to toggle arrow draw");
        PrintLine("Current launch velocity: %.1f", double(m_launchSpeed));
        PrintLine("Number of arrows: %d", int(m_firedArrows.size()));
        PrintLine("Current stick-in mode: %s", m_weldMode ? "weld joint" : "create new fixture");
    }

    pvBody* GetLoadedArrow() { return m_arrowBody; }
    pvBody* GetLauncher() { return m_launcherBody; }
    const std::vector<pvBody*>& GetFiredArrows() const { return m_firedArrows; }
    bool IsWeldMode() const { return m_weldMode; }
    float32 GetLaunchSpeed() const { return m_launchSpeed; }

    static Test* Create() { return new kavo_StickyProjectiles; }

  private:
    pvBody* CreatePlank(pvBodyType type, const pvVec2& position, float32 angle, const pvFixtureDef* fd) {
        pvBodyDef bd;
        bd.type = type;
        bd.position = position;
        bd.angle = angle;
        pvBody* plank = m_world->CreateBody(&bd);
        plank->CreateFixture(fd);
        return plank;
    }

    /// A new arrow at (0, 5), floating (gravity scale 0) until it is fired.
    void LoadArrow() {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position.Set(0.0f, 5.0f);
        m_arrowBody = m_world->CreateBody(&bd);

        pvVec2 vertices[4] = {pvVec2(-1.4f, 0.0f), pvVec2(0.0f, -0.1f), pvVec2(0.6f, 0.0f), pvVec2(0.0f, 0.1f)};
        pvPolygonShape shape;
        shape.Set(vertices, 4);
        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.2f;
        m_arrowBody->CreateFixture(&fd);

        m_arrowBody->SetAngularDamping(3.0f);
        m_arrowBody->SetGravityScale(0.0f);
    }

    void FireArrow() {
        m_arrowBody->SetAwake(true);
        m_arrowBody->SetGravityScale(1.0f);
        m_arrowBody->SetAngularVelocity(0.0f);
        m_arrowBody->SetTransform(m_launcherBody->GetWorldPoint(pvVec2(3.0f, 0.0f)), m_launcherBody->GetAngle());
        m_arrowBody->SetLinearVelocity(m_launcherBody->GetWorldVector(pvVec2(m_launchSpeed, 0.0f)));
        m_firedArrows.push_back(m_arrowBody);
        LoadArrow();
    }

    /// Pushes the tail back against the direction of flight, the more the more sideways the
    /// arrow flies, so that it turns nose-first and slows while it does.
    static void ApplyFlightDrag(pvBody* arrow) {
        pvVec2 velocity = arrow->GetLinearVelocity();
        float32 speed = velocity.Length();
        if (speed < pv_epsilon) {
            return;
        }
        pvVec2 direction = (1.0f / speed) * velocity;
        pvVec2 pointing = arrow->GetWorldVector(pvVec2(1.0f, 0.0f));
        float32 dot = pvDot(direction, pointing);
        float32 magnitude = (1.0f - dot) * speed * speed * 0.1f * arrow->GetMass();
        arrow->ApplyForce(-magnitude * direction, arrow->GetWorldPoint(pvVec2(-1.4f, 0.0f)));
    }

    /// Welds each recorded arrow at its tip, or moves its polygon onto the target and
    /// destroys it. An arrow that hit several targets in one step sticks to the first one
    /// recorded; arrows are taken in the order they hit, so that the joints and fixtures
    /// made here do not depend on where the bodies happen to lie in memory.
    void StickPendingArrows() {
        std::vector<StickyInfo> sticks;
        for (const StickyInfo& stick : m_pendingSticks) {
            bool seen = std::any_of(sticks.begin(), sticks.end(),
                                    [&](const StickyInfo& s) { return s.arrowBody == stick.arrowBody; });
            if (!seen) {
                sticks.push_back(stick);
            }
        }
        m_pendingSticks.clear();

        for (const StickyInfo& stick : sticks) {
            pvBody* arrow = stick.arrowBody;
            pvBody* target = stick.targetBody;
            if (m_weldMode) {
                pvVec2 tip = arrow->GetWorldPoint(pvVec2(0.6f, 0.0f));
                pvWeldJointDef jd;
                jd.bodyA = target;
                jd.bodyB = arrow;
                jd.localAnchorA = target->GetLocalPoint(tip);
                jd.localAnchorB = arrow->GetLocalPoint(tip);
                jd.referenceAngle = arrow->GetAngle() - target->GetAngle();
                jd.frequencyHz = 0.0f;
                jd.collideConnected = false;
                m_world->CreateJoint(&jd);
            } else {
                const pvPolygonShape* arrowShape =
                    static_cast<const pvPolygonShape*>(arrow->GetFixtureList()->GetShape());
                pvVec2 vertices[4];
                for (int32 i = 0; i < 4; ++i) {
                    vertices[i] = pvMulT(target->GetTransform(), pvMul(arrow->GetTransform(), arrowShape->m_vertices[i]));
                }
                pvPolygonShape shape;
                shape.Set(vertices, 4);
                pvFixtureDef fd;
                fd.shape = &shape;
                fd.density = 1.0f;
                fd.friction = 0.2f;
                target->CreateFixture(&fd);

                // The arrow is gone: the drag pass must never reach its body again.
                m_firedArrows.erase(std::remove(m_firedArrows.begin(), m_firedArrows.end(), arrow),
                                    m_firedArrows.end());
                m_world->DestroyBody(arrow);
            }
        }
    }

    static bool IsTarget(const pvFixture* fixture) { return fixture->GetUserData() != nullptr; }
    /// A projectile is a non-circle fixture that is no target, on any body but the arrow still
    /// waiting at the launcher.
    bool IsProjectile(const pvFixture* fixture) const {
        return fixture->GetUserData() == nullptr && fixture->GetType() != pvShape::e_circle &&
               fixture->GetBody() != m_arrowBody;
    }
    static float32 Hardness(const pvFixture* fixture) { return *static_cast<const float32*>(fixture->GetUserData()); }
    static float32 Speed(pvFixture* fixture) { return fixture->GetBody()->GetLinearVelocity().Length(); }

    pvBody* m_arrowBody;
    std::vector<pvBody*> m_firedArrows;
    pvBody* m_launcherBody;
    float32 m_launchSpeed;
    float32 m_hardnessLow, m_hardnessMid, m_hardnessHigh;
    std::vector<StickyInfo> m_pendingSticks;
    pvBody* m_kinematicBody;
    bool m_weldMode;
};

#endif
