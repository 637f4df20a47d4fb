// The five benchmark scenes built on the comparison engine, Chipmunk2D 7, through
// its public C interface, in the same creation order and with the same geometry,
// masses and joints as PivexScenes.cpp. Where the two engines' models differ, the
// closest setting is used; bench/README.md lists the differences.
#include <chipmunk.h>

#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "BenchScene.h"

const char* const kPeerName = "Chipmunk2D";

namespace {

constexpr double kTimeStep = 1.0 / 60.0;
constexpr int kIterations = 10;  // the engine's default, set explicitly

// Pivex's linear slop: the overlap the position correction leaves alone.
constexpr double kCollisionSlop = 0.005;

// Pivex gives polygons and edges a skin of this radius; rounded boxes and segments of the
// same radius have the same outline.
constexpr double kSkinRadius = 0.01;

// The engine multiplies the two shapes' coefficients; the square root on every shape makes
// each pair's coefficient 0.2, as Pivex's geometric mean of 0.2 and 0.2 does.
const double kShapeFriction = std::sqrt(0.2);
constexpr double kPairFriction = 0.2;

// Mass and moment of a solid box with half-extents (hx, hy), as Pivex computes them for
// the core polygon (the skin adds no mass there).
double BoxMass(float hx, float hy, float density) {
    return static_cast<double>(density) * 4.0 * static_cast<double>(hx) * static_cast<double>(hy);
}

cpVect Vec(float x, float y) { return cpv(static_cast<double>(x), static_cast<double>(y)); }

class PeerScene : public BenchScene {
  public:
    explicit PeerScene(SceneKind kind) : m_info(InfoOf(kind)) {
        m_space = cpSpaceNew();
        cpSpaceSetIterations(m_space, kIterations);
        cpSpaceSetGravity(m_space, cpv(0.0, -10.0));
        cpSpaceSetCollisionSlop(m_space, kCollisionSlop);
        cpSpaceSetSleepTimeThreshold(m_space, INFINITY);  // sleeping off
        cpSpaceSetDamping(m_space, 1.0);                  // no damping

        m_ground = cpSpaceAddBody(m_space, cpBodyNewStatic());
        m_bodies.push_back(m_ground);
    }

    ~PeerScene() override {
        for (cpConstraint* c : m_constraints) {
            cpSpaceRemoveConstraint(m_space, c);
            cpConstraintFree(c);
        }
        for (cpShape* s : m_shapes) {
            cpSpaceRemoveShape(m_space, s);
            cpShapeFree(s);
        }
        for (cpBody* b : m_bodies) {
            cpSpaceRemoveBody(m_space, b);
            cpBodyFree(b);
        }
        cpSpaceFree(m_space);
    }

    PeerScene(const PeerScene&) = delete;
    PeerScene& operator=(const PeerScene&) = delete;

    void WarmUp() override {
        for (int i = 0; i < m_info.warmupSteps; ++i) {
            Step();
            AfterWarmUpStep(i);
        }
        AfterWarmUp();
    }

    void Step() override { cpSpaceStep(m_space, kTimeStep); }

    bool AddPhases(PhaseTimes*) const override { return false; }

    uint64_t Checksum() const override {
        BitHash hash;
        for (const cpBody* b : m_bodies) {
            cpVect p = cpBodyGetPosition(b);
            cpVect v = cpBodyGetVelocity(b);
            hash.AddValue(p.x);
            hash.AddValue(p.y);
            hash.AddValue(cpBodyGetAngle(b));
            hash.AddValue(v.x);
            hash.AddValue(v.y);
            hash.AddValue(cpBodyGetAngularVelocity(b));
        }
        return hash.Value();
    }

    int BodyCount() const override { return static_cast<int>(m_bodies.size()); }
    int JointCount() const override { return m_jointCount; }

  protected:
    virtual void AfterWarmUpStep(int step) { (void)step; }
    virtual void AfterWarmUp() {}

    cpShape* AddShape(cpShape* shape) {
        cpShapeSetFriction(shape, kShapeFriction);
        cpShapeSetElasticity(shape, 0.0);
        cpSpaceAddShape(m_space, shape);
        m_shapes.push_back(shape);
        return shape;
    }

    void AddGroundEdge(cpVect a, cpVect b) { AddShape(cpSegmentShapeNew(m_ground, a, b, kSkinRadius)); }

    cpBody* AddDynamicBody(double mass, double moment, cpVect position) {
        cpBody* body = cpSpaceAddBody(m_space, cpBodyNew(mass, moment));
        cpBodySetPosition(body, position);
        m_bodies.push_back(body);
        return body;
    }

    /// A dynamic box (hx, hy) at position, angle 0, of the given density.
    cpBody* AddBox(float hx, float hy, cpVect position, float density) {
        double mass = BoxMass(hx, hy, density);
        double w = 2.0 * static_cast<double>(hx);
        double h = 2.0 * static_cast<double>(hy);
        cpBody* body = AddDynamicBody(mass, cpMomentForBox(mass, w, h), position);
        AddShape(cpBoxShapeNew(body, w, h, kSkinRadius));
        return body;
    }

    cpConstraint* AddConstraint(cpConstraint* c) {
        cpSpaceAddConstraint(m_space, c);
        m_constraints.push_back(c);
        return c;
    }

    /// Touching arbiters and their contact points; warns once if a pair's friction is not 0.2.
    void CountArbiters(int* manifolds, int* points) const {
        struct Walk {
            std::unordered_set<const cpArbiter*> seen;
            int manifolds = 0;
            int points = 0;
            bool frictionMismatch = false;
        } walk;
        for (cpBody* b : m_bodies) {
            cpBodyEachArbiter(
                b,
                [](cpBody*, cpArbiter* arb, void* data) {
                    Walk* w = static_cast<Walk*>(data);
                    if (!w->seen.insert(arb).second) {
                        return;
                    }
                    int count = cpArbiterGetCount(arb);
                    if (count > 0) {
                        ++w->manifolds;
                        w->points += count;
                    }
                    if (std::fabs(cpArbiterGetFriction(arb) - kPairFriction) > 1e-12) {
                        w->frictionMismatch = true;
                    }
                },
                &walk);
        }
        if (walk.frictionMismatch) {
            std::fprintf(stderr, "warning: %s pair friction differs from %.1f\n", kPeerName, kPairFriction);
        }
        *manifolds = walk.manifolds;
        *points = walk.points;
    }

    const SceneInfo& m_info;
    cpSpace* m_space = nullptr;
    cpBody* m_ground = nullptr;
    std::vector<cpBody*> m_bodies;  // creation order, ground first
    std::vector<cpShape*> m_shapes;
    std::vector<cpConstraint*> m_constraints;
    int m_jointCount = 0;
};

// Largest horizontal and total displacement of a set of bodies since a recorded start.
class DisplacementRecord {
  public:
    void Track(cpBody* body) { m_bodies.push_back(body); }

    void TakeStart() {
        m_start.clear();
        for (const cpBody* b : m_bodies) {
            m_start.push_back(cpBodyGetPosition(b));
        }
    }

    void AddFigures(SceneFigures* figures) const {
        double maxDx = 0.0;
        double maxDisp = 0.0;
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            cpVect d = cpvsub(cpBodyGetPosition(m_bodies[i]), m_start[i]);
            maxDx = std::fmax(maxDx, std::fabs(d.x));
            maxDisp = std::fmax(maxDisp, std::hypot(d.x, d.y));
        }
        figures->Add("max_dx", maxDx, 4);
        figures->Add("max_disp", maxDisp, 4);
    }

  private:
    std::vector<cpBody*> m_bodies;
    std::vector<cpVect> m_start;
};

class Pyramid20 : public PeerScene {
  public:
    Pyramid20() : PeerScene(SceneKind::pyramid20) {
        AddGroundEdge(cpv(-40.0, 0.0), cpv(40.0, 0.0));

        // The same float arithmetic as the Pivex scene, so both start from the same positions.
        float xx = -7.0f, xy = 0.75f;
        for (int i = 0; i < 20; ++i) {
            float yx = xx, yy = xy;
            for (int j = i; j < 20; ++j) {
                m_boxes.Track(AddBox(0.5f, 0.5f, Vec(yx, yy), 5.0f));
                yx += 1.125f;
                yy += 0.0f;
            }
            xx += 0.5625f;
            xy += 1.25f;
        }
    }

    SceneFigures Figures() const override {
        SceneFigures f;
        m_boxes.AddFigures(&f);
        int manifolds = 0, points = 0;
        CountArbiters(&manifolds, &points);  // checks the friction mixing; pyramid20 reports no count
        return f;
    }

  protected:
    void AfterWarmUp() override { m_boxes.TakeStart(); }

  private:
    DisplacementRecord m_boxes;
};

class Pyramid100 : public PeerScene {
  public:
    Pyramid100() : PeerScene(SceneKind::pyramid100) {
        AddGroundEdge(cpv(-100.0, 0.0), cpv(100.0, 0.0));

        for (int i = 0; i < 100; ++i) {
            for (int j = 0; j <= 99 - i; ++j) {
                float x = (static_cast<float>(j) - static_cast<float>(99 - i) / 2.0f) * 1.05f;
                float y = 0.5f + 1.0f * static_cast<float>(i);
                m_boxes.Track(AddBox(0.5f, 0.5f, Vec(x, y), 5.0f));
            }
        }
    }

    SceneFigures Figures() const override {
        SceneFigures f;
        m_boxes.AddFigures(&f);
        int manifolds = 0, points = 0;
        CountArbiters(&manifolds, &points);
        f.Add("manifolds", manifolds, 0);
        f.Add("points", points, 0);
        return f;
    }

  protected:
    void AfterWarmUp() override { m_boxes.TakeStart(); }

  private:
    DisplacementRecord m_boxes;
};

class Tumbler : public PeerScene {
  public:
    Tumbler() : PeerScene(SceneKind::tumbler) {
        // Four walls of density 5: 100 kg each, centred on the body origin.
        const cpBB walls[4] = {
            cpBBNew(9.5, -10.0, 10.5, 10.0),
            cpBBNew(-10.5, -10.0, -9.5, 10.0),
            cpBBNew(-10.0, 9.5, 10.0, 10.5),
            cpBBNew(-10.0, -10.5, 10.0, -9.5),
        };
        double wallMass = BoxMass(0.5f, 10.0f, 5.0f);
        double moment = 0.0;
        for (const cpBB& bb : walls) {
            moment += cpMomentForBox2(wallMass, bb);
        }
        // The frame never sleeps anyway: sleeping is off in the whole space.
        m_frame = AddDynamicBody(4.0 * wallMass, moment, cpv(0.0, 10.0));
        for (const cpBB& bb : walls) {
            AddShape(cpBoxShapeNew2(m_frame, bb, kSkinRadius));
        }

        // The revolute motor: a pivot at the frame's centre and a motor of the same speed and
        // torque limit. The motor drives (angular velocity of A) - (angular velocity of B) to
        // its rate, so the rate is negated for the frame (body B) to turn counter-clockwise.
        AddConstraint(cpPivotJointNew2(m_ground, m_frame, cpv(0.0, 10.0), cpv(0.0, 0.0)));
        cpConstraint* motor = AddConstraint(cpSimpleMotorNew(m_ground, m_frame, -0.05 * M_PI));
        cpConstraintSetMaxForce(motor, 1e8);
        m_jointCount = 1;
    }

    SceneFigures Figures() const override {
        int escaped = 0;
        for (const cpBody* box : m_boxes) {
            cpVect p = cpBodyWorldToLocal(m_frame, cpBodyGetPosition(box));
            if (std::fabs(p.x) > 10.0 || std::fabs(p.y) > 10.0) {
                ++escaped;
            }
        }
        SceneFigures f;
        f.Add("escaped", escaped, 0);
        f.Add("frame_w", cpBodyGetAngularVelocity(m_frame), 4);
        return f;
    }

  protected:
    void AfterWarmUpStep(int step) override {
        if (step < 800) {
            m_boxes.push_back(AddBox(0.125f, 0.125f, cpv(0.0, 10.0), 1.0f));
        }
    }

  private:
    cpBody* m_frame = nullptr;
    std::vector<const cpBody*> m_boxes;
};

class Rain : public PeerScene {
  public:
    Rain() : PeerScene(SceneKind::rain) {
        AddGroundEdge(cpv(-20.0, 0.0), cpv(20.0, 0.0));
        AddGroundEdge(cpv(-20.0, 0.0), cpv(-20.0, 50.0));
        AddGroundEdge(cpv(20.0, 0.0), cpv(20.0, 50.0));

        const double radius = 0.3;
        const double mass = 1.0 * M_PI * radius * radius;
        for (int r = 0; r < 50; ++r) {
            for (int c = 0; c < 40; ++c) {
                float x = -17.775f + 0.9f * static_cast<float>(c) + 0.45f * static_cast<float>(r % 2);
                float y = 2.0f + 0.9f * static_cast<float>(r);
                cpBody* body = AddDynamicBody(mass, cpMomentForCircle(mass, 0.0, radius, cpvzero), Vec(x, y));
                AddShape(cpCircleShapeNew(body, radius, cpvzero));
                m_circles.push_back(body);
            }
        }
    }

    SceneFigures Figures() const override {
        int escaped = 0;
        for (const cpBody* b : m_circles) {
            cpVect p = cpBodyGetPosition(b);
            if (p.x < -20.0 || p.x > 20.0 || p.y < 0.0) {
                ++escaped;
            }
        }
        SceneFigures f;
        f.Add("escaped", escaped, 0);
        return f;
    }

  private:
    std::vector<const cpBody*> m_circles;
};

// The pivots' error bias: the share of a joint's position error left after one second. With the
// engine's default (0.1 corrected per 1/60 s) the 50-link chains overshoot, swing up and tear apart
// at 10 iterations (gaps of metres); at 0.9 they hold, with gaps of a few millimetres like Pivex's.
constexpr double kChainErrorBias = 0.9;

class JointChains : public PeerScene {
  public:
    JointChains() : PeerScene(SceneKind::jointChains) {
        // A shared group: shapes of one group never collide with each other.
        const cpShapeFilter links = cpShapeFilterNew(1, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES);
        for (int k = 0; k < 40; ++k) {
            float x = 2.0f * static_cast<float>(k) - 39.0f;
            cpBody* above = m_ground;
            for (int n = 0; n < 50; ++n) {
                cpBody* body = AddBox(0.05f, 0.25f, Vec(x, -0.25f - 0.5f * static_cast<float>(n)), 20.0f);
                cpShapeSetFilter(m_shapes.back(), links);
                cpConstraint* pivot =
                    AddConstraint(cpPivotJointNew(above, body, Vec(x, -0.5f * static_cast<float>(n))));
                cpConstraintSetErrorBias(pivot, kChainErrorBias);
                above = body;
            }
        }
        m_jointCount = static_cast<int>(m_constraints.size());
    }

    SceneFigures Figures() const override {
        double maxGap = 0.0;
        for (const cpConstraint* c : m_constraints) {
            cpVect a = cpBodyLocalToWorld(cpConstraintGetBodyA(c), cpPivotJointGetAnchorA(c));
            cpVect b = cpBodyLocalToWorld(cpConstraintGetBodyB(c), cpPivotJointGetAnchorB(c));
            maxGap = std::fmax(maxGap, cpvdist(a, b));
        }
        SceneFigures f;
        f.Add("max_joint_gap", maxGap, 5);
        return f;
    }
};

}  // namespace

std::unique_ptr<BenchScene> CreatePeerScene(SceneKind kind) {
    switch (kind) {
        case SceneKind::pyramid20:
            return std::make_unique<Pyramid20>();
        case SceneKind::pyramid100:
            return std::make_unique<Pyramid100>();
        case SceneKind::tumbler:
            return std::make_unique<Tumbler>();
        case SceneKind::rain:
            return std::make_unique<Rain>();
        case SceneKind::jointChains:
            return std::make_unique<JointChains>();
    }
    return nullptr;
}
