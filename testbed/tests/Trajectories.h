// "Trajectories": predicting, step by step, where a projectile launched with a given
// velocity will go, with the same discrete integration the engine uses at 60 steps per
// second. The user aims a launcher wheel and sees the predicted path up to the first
// obstacle and the highest point of the flight; a computer-aimed shot drops a ball into a
// movable cup.
#ifndef TESTBED_TRAJECTORIES_H
#define TESTBED_TRAJECTORIES_H

#include <GL/gl.h>

#include <cmath>

#include "../Test.h"
#include "SceneGround.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"

/// Keeps the closest fixture a ray meets, leaving out those of one body.
class TrajectoryRayCastClosestCallback : public pvRayCastCallback {
  public:
    explicit TrajectoryRayCastClosestCallback(pvBody* ignoreBody) : m_ignoreBody(ignoreBody) {}

    float32 ReportFixture(pvFixture* fixture, const pvVec2& point, const pvVec2& normal,
                          float32 fraction) override {
        if (fixture->GetBody() == m_ignoreBody) {
            return -1.0f;
        }
        m_hit = true;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    pvBody* m_ignoreBody;
    bool m_hit = false;
    pvVec2 m_point;
    pvVec2 m_normal;
};

/// The launcher, the user's box, the computer's ball and its cup in a closed room.
class kavo_Trajectories : public Test {
  public:
    /// Steps the prediction looks ahead at most.
    enum { maxPathPoints = 300 };

    /// The steps per second the prediction assumes (the testbed's default rate).
    static constexpr float32 stepsPerSecond = 60.0f;

    kavo_Trajectories() {
        {
            pvPolygonShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.2f;
            struct Box {
                float32 hx, hy;
                pvVec2 center;
            } room[] = {
                {20.0f, 1.0f, pvVec2(0.0f, 0.0f)},
                {20.0f, 1.0f, pvVec2(0.0f, 40.0f)},
                {1.0f, 20.0f, pvVec2(-20.0f, 20.0f)},
                {1.0f, 20.0f, pvVec2(20.0f, 20.0f)},
            };
            for (const Box& b : room) {
                shape.SetAsBox(b.hx, b.hy, b.center, 0.0f);
                m_groundBody->CreateFixture(&fd);
            }
            fd.friction = 0.95f;
            shape.SetAsBox(1.5f, 0.25f, pvVec2(3.0f, 35.0f), 0.0f);
            m_groundBody->CreateFixture(&fd);
            shape.SetAsBox(1.5f, 0.25f, pvVec2(13.0f, 30.0f), 0.0f);
            m_groundBody->CreateFixture(&fd);
        }

        // The target: a small V-shaped cup that moves only when the user moves it.
        {
            pvBodyDef bd;
            bd.type = pv_kinematicBody;
            bd.position.Set(11.0f, 22.0f);
            m_targetBody = m_world->CreateBody(&bd);
            pvPolygonShape shape;
            pvFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.95f;
            pvVec2 right[3] = {pvVec2(0.0f, -0.5f), pvVec2(0.25f, 0.0f), pvVec2(0.0f, -0.25f)};
            shape.Set(right, 3);
            m_targetBody->CreateFixture(&fd);
            pvVec2 left[3] = {pvVec2(0.0f, -0.5f), pvVec2(-0.25f, 0.0f), pvVec2(0.0f, -0.25f)};
            shape.Set(left, 3);
            m_targetBody->CreateFixture(&fd);
        }

        // The launcher turns only when dragged, against its motor's friction.
        m_launcherBody = CreateLauncher(m_world, m_groundBody, pvVec2(-15.0f, 5.0f), 0.95f);

        // The two projectiles float out of the way until they are launched.
        {
            pvBodyDef bd;
            bd.type = pv_dynamicBody;
            bd.position.Set(0.0f, -5.0f);
            bd.gravityScale = 0.0f;
            pvFixtureDef fd;
            fd.density = 1.0f;
            fd.friction = 0.95f;

            pvPolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            fd.shape = &box;
            m_littleBox = m_world->CreateBody(&bd);
            m_littleBox->CreateFixture(&fd);

            pvCircleShape circle;
            circle.m_radius = 0.25f;
            fd.shape = &circle;
            m_littleCircle = m_world->CreateBody(&bd);
            m_littleCircle->CreateFixture(&fd);
        }

        m_launchSpeed = 10.0f;
        m_boxFired = false;
        m_circleFired = false;
        m_mouseWorld.Set(11.0f, 22.0f);
        m_pathCount = 0;
        m_pathHit = false;
    }

    /// Where a body launched from start with velocity (m/s) is after n steps of 1/60 s under
    /// the world's gravity: start + n sv + (n^2 + n) / 2 sg, with sv = velocity / 60 and
    /// sg = gravity / 60^2, which is what the engine's integration gives step by step.
    pvVec2 GetTrajectoryPoint(const pvVec2& start, const pvVec2& velocity, float32 n) const {
        const float32 t = 1.0f / stepsPerSecond;
        pvVec2 stepVelocity = t * velocity;
        pvVec2 stepGravity = t * t * m_world->GetGravity();
        return start + n * stepVelocity + 0.5f * (n * n + n) * stepGravity;
    }

    /// The vertical launch speed (m/s) whose flight tops out h above the launch point; 0 for h <= 0.
    float32 CalculateVerticalVelocityForHeight(float32 h) const {
        if (h <= 0.0f) {
            return 0.0f;
        }
        const float32 t = 1.0f / stepsPerSecond;
        float32 stepGravity = t * t * m_world->GetGravity().y;
        float32 a = 0.5f / stepGravity;
        float32 b = 0.5f;
        float32 c = h;
        float32 root = std::sqrt(b * b - 4.0f * a * c);
        float32 root1 = (-b - root) / (2.0f * a);
        float32 root2 = (-b + root) / (2.0f * a);
        float32 v = root1 >= 0.0f ? root1 : root2;
        return v * stepsPerSecond;
    }

    /// The computer's launch velocity from (15, 5): up to just above the cup, coming down
    /// into it from the side nearer the launch point.
    pvVec2 GetComputerLaunchVelocity() const {
        const float32 t = 1.0f / stepsPerSecond;
        float32 stepGravity = t * t * m_world->GetGravity().y;
        pvVec2 targetPosition = m_targetBody->GetPosition();
        float32 vy = CalculateVerticalVelocityForHeight(targetPosition.y + 0.26f - kComputerLaunch.y);
        float32 stepsToTop = -(vy / stepsPerSecond) / stepGravity - 1.0f;
        float32 aimX = targetPosition.x > kComputerLaunch.x ? targetPosition.x - 0.25f : targetPosition.x + 0.25f;
        return pvVec2(stepsPerSecond * (aimX - kComputerLaunch.x) / stepsToTop, vy);
    }

    void Keyboard(unsigned char key) override {
        switch (key) {
            case 'a':
                m_launchSpeed *= 1.02f;
                break;
            case 's':
                m_launchSpeed *= 0.98f;
                break;
            case 'q':
                Launch(m_littleBox);
                m_littleBox->SetTransform(LaunchPoint(), m_launcherBody->GetAngle());
                m_littleBox->SetLinearVelocity(LaunchVelocity());
                m_boxFired = true;
                break;
            case 'w':
                Park(m_littleBox);
                m_boxFired = false;
                break;
            case 'd':
                Launch(m_littleCircle);
                m_littleCircle->SetTransform(kComputerLaunch, 0.0f);
                m_littleCircle->SetLinearVelocity(GetComputerLaunchVelocity());
                m_circleFired = true;
                break;
            case 'f':
                Park(m_littleCircle);
                m_circleFired = false;
                break;
            case 'm':
                m_targetBody->SetTransform(m_mouseWorld, 0.0f);
                break;
            default:
                break;
        }
    }

    void Step(Settings* settings) override {
        pvVec2 start = LaunchPoint();
        pvVec2 velocity = LaunchVelocity();
        if (!m_boxFired) {
            m_littleBox->SetTransform(start, m_launcherBody->GetAngle());
        }

        PredictPath(start, velocity);
        DrawPrediction();

        // The highest point of the user's flight, as a faint line across the room.
        const float32 t = 1.0f / stepsPerSecond;
        pvVec2 stepVelocity = t * velocity;
        pvVec2 stepGravity = t * t * m_world->GetGravity();
        m_apexHeight = start.y;
        if (velocity.y >= 0.0f) {
            float32 n = -stepVelocity.y / stepGravity.y - 1.0f;
            m_apexHeight = start.y + n * stepVelocity.y + 0.5f * (n * n + n) * stepGravity.y;
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        glBegin(GL_LINES);
        glVertex2f(-20.0f, m_apexHeight);
        glVertex2f(20.0f, m_apexHeight);
        glEnd();
        glDisable(GL_BLEND);

        // The computer's aim, red at the launch point turning green along the velocity.
        pvVec2 aimEnd = kComputerLaunch + 0.1f * GetComputerLaunchVelocity();
        glBegin(GL_LINES);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex2f(kComputerLaunch.x, kComputerLaunch.y);
        glColor3f(0.0f, 1.0f, 0.0f);
        glVertex2f(aimEnd.x, aimEnd.y);
        glEnd();

        if (!m_circleFired) {
            m_littleCircle->SetTransform(kComputerLaunch, 0.0f);
        }

        Test::Step(settings);

        PrintLine("Rotate the circle on the left to change launch direction");
        PrintLine("Use a/s to change the launch speed");
        PrintLine("Use q/w to launch and reset the projectile");
        m_textLine += 15;
        PrintLine("Use d/f to launch and reset the computer controlled projectile");
        PrintLine("Hold down m and use the left mouse button to move the computer's target");
    }

    /// The predicted path of the last frame: points 0, 1, ... up to the first obstacle.
    const pvVec2* GetPath() const { return m_path; }
    int32 GetPathCount() const { return m_pathCount; }
    /// Whether the last prediction met an obstacle; its last point is then the hit point.
    bool GetPathHit() const { return m_pathHit; }
    float32 GetApexHeight() const { return m_apexHeight; }
    pvBody* GetLauncher() { return m_launcherBody; }
    pvBody* GetBox() { return m_littleBox; }
    pvBody* GetCircle() { return m_littleCircle; }
    pvBody* GetTarget() { return m_targetBody; }
    float32 GetLaunchSpeed() const { return m_launchSpeed; }
    /// Where the user's projectile leaves the launcher, and with what velocity.
    pvVec2 LaunchPoint() const { return m_launcherBody->GetWorldPoint(pvVec2(3.0f, 0.0f)); }
    pvVec2 LaunchVelocity() const { return m_launcherBody->GetWorldVector(pvVec2(m_launchSpeed, 0.0f)); }

    static Test* Create() { return new kavo_Trajectories; }

  private:
    /// Fills the path with the trajectory's points, up to and including the first hit.
    void PredictPath(const pvVec2& start, const pvVec2& velocity) {
        m_pathCount = 0;
        m_pathHit = false;
        m_path[m_pathCount++] = GetTrajectoryPoint(start, velocity, 0.0f);
        for (int32 n = 1; n < maxPathPoints; ++n) {
            pvVec2 previous = GetTrajectoryPoint(start, velocity, float32(n - 1));
            pvVec2 point = GetTrajectoryPoint(start, velocity, float32(n));
            TrajectoryRayCastClosestCallback callback(m_littleBox);
            m_world->RayCast(&callback, previous, point);
            if (callback.m_hit) {
                m_path[m_pathCount++] = callback.m_point;
                m_pathHit = true;
                return;
            }
            m_path[m_pathCount++] = point;
        }
    }

    /// The path as separate segments (its points taken in pairs, a dashed look), the hit
    /// point in cyan and the box in green.
    void DrawPrediction() {
        glColor3f(1.0f, 1.0f, 0.0f);
        glBegin(GL_LINES);
        for (int32 i = 0; i < m_pathCount; ++i) {
            glVertex2f(m_path[i].x, m_path[i].y);
        }
        glEnd();

        glEnable(GL_POINT_SMOOTH);
        glPointSize(5.0f);
        glBegin(GL_POINTS);
        if (m_pathHit) {
            const pvVec2& hit = m_path[m_pathCount - 1];
            glColor3f(0.0f, 1.0f, 1.0f);
            glVertex2f(hit.x, hit.y);
        }
        const pvVec2& box = m_littleBox->GetPosition();
        glColor3f(0.0f, 1.0f, 0.0f);
        glVertex2f(box.x, box.y);
        glEnd();
        glPointSize(1.0f);
        glDisable(GL_POINT_SMOOTH);
    }

    static void Launch(pvBody* body) {
        body->SetAwake(true);
        body->SetGravityScale(1.0f);
        body->SetAngularVelocity(0.0f);
    }

    /// Back to floating at rest; the next step puts it back at its launch point.
    static void Park(pvBody* body) {
        body->SetGravityScale(0.0f);
        body->SetAngularVelocity(0.0f);
        body->SetLinearVelocity(pvVec2(0.0f, 0.0f));
    }

    /// The computer's projectile starts here.
    const pvVec2 kComputerLaunch = pvVec2(15.0f, 5.0f);

    pvBody* m_launcherBody;
    pvBody* m_littleBox;
    pvBody* m_littleCircle;
    pvBody* m_targetBody;
    bool m_boxFired;
    bool m_circleFired;
    float32 m_launchSpeed;

    pvVec2 m_path[maxPathPoints];
    int32 m_pathCount;
    bool m_pathHit;
    float32 m_apexHeight = 0.0f;
};

#endif
