// The five benchmark scenes built on Pivex through its public interface. Each
// scene class builds its world in the constructor, in the creation order of the
// scene's description, and computes its own stability figures.
#include <cmath>
#include <vector>

#include "BenchScene.h"
#include "PivexChecksum.h"
#include "pivex.h"

// Walks the list from its head and feeds six values per body, the ground body included, into one
// hash. Adding, removing or reordering bodies in a scene, or reordering the AddValue calls,
// changes what is hashed and so breaks agreement with golden values recorded earlier.
uint64_t PivexStateChecksum(const pvWorld& world) {
    BitHash hash;
    for (const pvBody* b = world.GetBodyList(); b; b = b->GetNext()) {
        hash.AddValue(b->GetPosition().x);
        hash.AddValue(b->GetPosition().y);
        hash.AddValue(b->GetAngle());
        hash.AddValue(b->GetLinearVelocity().x);
        hash.AddValue(b->GetLinearVelocity().y);
        hash.AddValue(b->GetAngularVelocity());
    }
    return hash.Value();
}

namespace {

// Step passes these three values for every scene, in warm-up and measurement alike, so changing
// one changes the motion behind all the checksums and figures.
constexpr float32 kTimeStep = 1.0f / 60.0f;
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;

// A fresh world with gravity (0, -10), sleeping off and the ground body created first.
class PivexScene : public BenchScene {
  public:
    explicit PivexScene(SceneKind kind) : m_info(InfoOf(kind)), m_world(pvVec2(0.0f, -10.0f)) {
        // With sleeping off, bodies that have come to rest stay in the simulation and a settled
        // pile keeps costing its full load.
        m_world.SetAllowSleeping(false);
        pvBodyDef groundDef;
        // This runs before the constructor body of a derived scene, which is why those
        // constructors can already use AddGroundEdge and m_ground.
        m_ground = m_world.CreateBody(&groundDef);
    }

    // Calls AfterWarmUpStep with the zero-based index after each step and AfterWarmUp once at the
    // end. The pyramids record their start positions in the last hook and the tumbler gets its
    // boxes from the first, so Figures is meaningful only after this has run.
    void WarmUp() override {
        for (int i = 0; i < m_info.warmupSteps; ++i) {
            Step();
            AfterWarmUpStep(i);
        }
        AfterWarmUp();
    }

    void Step() override { m_world.Step(kTimeStep, kVelocityIterations, kPositionIterations); }

    void UseSolver(PivexSolver solver) {
        m_world.SetSolverOrder(solver == PivexSolver::colored ? pv_coloredOrder : pv_sequentialOrder);
    }

    // Adds to the fields of sum instead of overwriting them, so a caller can gather several steps
    // in one PhaseTimes and has to zero it beforehand.
    bool AddPhases(PhaseTimes* sum) const override {
        const pvProfile& p = m_world.GetProfile();
        sum->step += p.step;
        sum->collide += p.collide;
        sum->solve += p.solve;
        sum->solveInit += p.solveInit;
        sum->solveVelocity += p.solveVelocity;
        sum->solvePosition += p.solvePosition;
        sum->broadphase += p.broadphase;
        sum->solveTOI += p.solveTOI;
        return true;
    }

    uint64_t Checksum() const override { return PivexStateChecksum(m_world); }

    int BodyCount() const override { return m_world.GetBodyCount(); }
    int JointCount() const override { return m_world.GetJointCount(); }

    // Points into the scene object, so it is valid only while the scene lives.
    pvWorld* World() { return &m_world; }

  protected:
    virtual void AfterWarmUpStep(int step) { (void)step; }
    virtual void AfterWarmUp() {}

    void AddGroundEdge(const pvVec2& v1, const pvVec2& v2) {
        pvEdgeShape edge;
        edge.Set(v1, v2);
        m_ground->CreateFixture(&edge, 0.0f);
    }

    // The body comes back without a fixture; the caller has to attach one before it can touch
    // anything.
    pvBody* AddDynamicBody(const pvVec2& position) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = position;
        return m_world.CreateBody(&bd);
    }

    /// A dynamic box (hx, hy) at position, angle 0, one polygon fixture of the given density.
    pvBody* AddBox(float32 hx, float32 hy, const pvVec2& position, float32 density) {
        pvBody* body = AddDynamicBody(position);
        pvPolygonShape box;
        box.SetAsBox(hx, hy);
        body->CreateFixture(&box, density);
        return body;
    }

    // A reference, so the record that InfoOf returns must outlive the scene.
    const SceneInfo& m_info;
    // Owns the bodies and joints that the scenes keep as raw pointers; they end with the world and
    // no scene deletes them.
    pvWorld m_world;
    pvBody* m_ground = nullptr;
};

// Largest horizontal and total displacement of a set of bodies since a recorded start.
class DisplacementRecord {
  public:
    // Every Track call has to come before TakeStart, and TakeStart before AddFigures, because the
    // two vectors are matched by index.
    void Track(pvBody* body) { m_bodies.push_back(body); }

    void TakeStart() {
        m_start.clear();
        for (const pvBody* b : m_bodies) {
            m_start.push_back(b->GetPosition());
        }
    }

    // The two maxima are kept apart and may come from different bodies. A body that moved by
    // (-0.003, 0.004) offers 0.003 to max_dx and 0.005 to max_disp. With no tracked bodies both
    // are 0.
    void AddFigures(SceneFigures* figures) const {
        double maxDx = 0.0;
        double maxDisp = 0.0;
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            pvVec2 d = m_bodies[i]->GetPosition() - m_start[i];
            maxDx = std::fmax(maxDx, std::fabs(static_cast<double>(d.x)));
            maxDisp = std::fmax(maxDisp, std::hypot(static_cast<double>(d.x), static_cast<double>(d.y)));
        }
        figures->Add("max_dx", maxDx, 4);
        figures->Add("max_disp", maxDisp, 4);
    }

  private:
    std::vector<pvBody*> m_bodies;
    std::vector<pvVec2> m_start;
};

// pyramid20: 20 rows that land in a cascade on an edge (-40, 0)-(40, 0).
class Pyramid20 : public PivexScene {
  public:
    Pyramid20() : PivexScene(SceneKind::pyramid20) {
        AddGroundEdge(pvVec2(-40.0f, 0.0f), pvVec2(40.0f, 0.0f));

        pvVec2 x(-7.0f, 0.75f);
        // Half of deltaY.x, so each row starts half a spacing further right and its boxes sit over
        // the gaps below. The vertical pitch of 1.25 leaves 0.25 between boxes 1 high, so row i
        // has about 0.25 * (i + 1) to fall, which makes the rows land one after another.
        const pvVec2 deltaX(0.5625f, 1.25f);
        const pvVec2 deltaY(1.125f, 0.0f);
        for (int32 i = 0; i < 20; ++i) {
            pvVec2 y = x;
            // Row i holds 20 - i boxes, from 20 at the bottom to 1 at the top, 210 in all.
            for (int32 j = i; j < 20; ++j) {
                m_boxes.Track(AddBox(0.5f, 0.5f, y, 5.0f));
                y += deltaY;
            }
            x += deltaX;
        }
    }

    SceneFigures Figures() const override {
        SceneFigures f;
        m_boxes.AddFigures(&f);
        return f;
    }

  protected:
    void AfterWarmUp() override { m_boxes.TakeStart(); }

  private:
    DisplacementRecord m_boxes;
};

// pyramid100: 100 rows of touching boxes, 0.05 apart in a row, starting at rest.
class Pyramid100 : public PivexScene {
  public:
    Pyramid100() : PivexScene(SceneKind::pyramid100) {
        AddGroundEdge(pvVec2(-100.0f, 0.0f), pvVec2(100.0f, 0.0f));

        for (int32 i = 0; i < 100; ++i) {
            for (int32 j = 0; j <= 99 - i; ++j) {
                // Centres each row on x = 0. Row 0 runs from -49.5 * 1.05 = -51.975 to 51.975, and
                // row 1 from -51.45 to 51.45, half a spacing further in. The 100 rows hold 5050
                // boxes.
                float32 x = (static_cast<float32>(j) - static_cast<float32>(99 - i) / 2.0f) * 1.05f;
                // Centres are exactly one box height apart, so there is no drop between rows.
                float32 y = 0.5f + 1.0f * static_cast<float32>(i);
                m_boxes.Track(AddBox(0.5f, 0.5f, pvVec2(x, y), 5.0f));
            }
        }
    }

    SceneFigures Figures() const override {
        SceneFigures f;
        m_boxes.AddFigures(&f);
        int manifolds = 0;
        int points = 0;
        for (const pvContact* c = m_world.GetContactList(); c; c = c->GetNext()) {
            // The list can also hold contacts whose shapes do not touch at the moment; only
            // touching ones count as manifolds and add their points.
            if (c->IsTouching()) {
                ++manifolds;
                points += c->GetManifold()->pointCount;
            }
        }
        f.Add("manifolds", manifolds, 0);
        f.Add("points", points, 0);
        return f;
    }

  protected:
    void AfterWarmUp() override { m_boxes.TakeStart(); }

  private:
    DisplacementRecord m_boxes;
};

// tumbler: a motor-driven hollow square frame that fills with 800 small boxes.
class Tumbler : public PivexScene {
  public:
    Tumbler() : PivexScene(SceneKind::tumbler) {
        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.allowSleep = false;
        bd.position.Set(0.0f, 10.0f);
        m_frame = m_world.CreateBody(&bd);

        pvPolygonShape wall;
        // The walls are placed in the frame's own coordinates and are 1 thick, centred 10 from the
        // middle. The clear space inside therefore reaches 9.5 each way, and the walls overlap at
        // the corners so that no gap opens there.
        wall.SetAsBox(0.5f, 10.0f, pvVec2(10.0f, 0.0f), 0.0f);
        m_frame->CreateFixture(&wall, 5.0f);
        wall.SetAsBox(0.5f, 10.0f, pvVec2(-10.0f, 0.0f), 0.0f);
        m_frame->CreateFixture(&wall, 5.0f);
        wall.SetAsBox(10.0f, 0.5f, pvVec2(0.0f, 10.0f), 0.0f);
        m_frame->CreateFixture(&wall, 5.0f);
        wall.SetAsBox(10.0f, 0.5f, pvVec2(0.0f, -10.0f), 0.0f);
        m_frame->CreateFixture(&wall, 5.0f);

        pvRevoluteJointDef jd;
        jd.bodyA = m_ground;
        jd.bodyB = m_frame;
        // Repeats the frame's starting position, so the two anchors coincide from the start;
        // moving the frame means changing both places.
        jd.localAnchorA.Set(0.0f, 10.0f);
        jd.localAnchorB.Set(0.0f, 0.0f);
        jd.referenceAngle = 0.0f;
        // 0.05 * pi radians per second is 9 degrees per second, one turn in 40 seconds or 2400
        // steps.
        jd.motorSpeed = 0.05f * pv_pi;
        jd.maxMotorTorque = 1e8f;
        jd.enableMotor = true;
        m_world.CreateJoint(&jd);
    }

    SceneFigures Figures() const override {
        int escaped = 0;
        for (const pvBody* box : m_boxes) {
            // Measuring in the frame's coordinates takes out its rotation, so one limit fits at
            // any angle. The limit is the centre line of the walls: a box centre at 9.8 is inside
            // a wall but not yet counted, one at 10.1 is.
            pvVec2 p = m_frame->GetLocalPoint(box->GetPosition());
            if (std::fabs(p.x) > 10.0f || std::fabs(p.y) > 10.0f) {
                ++escaped;
            }
        }
        SceneFigures f;
        f.Add("escaped", escaped, 0);
        f.Add("frame_w", m_frame->GetAngularVelocity(), 4);
        return f;
    }

  protected:
    // After each of the first 800 steps, one more small box at the frame's centre.
    void AfterWarmUpStep(int step) override {
        // The constructor makes no small boxes, so a warm-up shorter than 800 steps leaves the
        // frame with fewer of them.
        if (step < 800) {
            m_boxes.push_back(AddBox(0.125f, 0.125f, pvVec2(0.0f, 10.0f), 1.0f));
        }
    }

  private:
    pvBody* m_frame = nullptr;
    std::vector<const pvBody*> m_boxes;
};

// rain: 2000 circles in 50 staggered rows dropped into an open box 40 wide.
class Rain : public PivexScene {
  public:
    Rain() : PivexScene(SceneKind::rain) {
        AddGroundEdge(pvVec2(-20.0f, 0.0f), pvVec2(20.0f, 0.0f));
        AddGroundEdge(pvVec2(-20.0f, 0.0f), pvVec2(-20.0f, 50.0f));
        AddGroundEdge(pvVec2(20.0f, 0.0f), pvVec2(20.0f, 50.0f));

        pvCircleShape circle;
        circle.m_radius = 0.3f;
        for (int32 r = 0; r < 50; ++r) {
            for (int32 c = 0; c < 40; ++c) {
                // Circles 0.6 across stand 0.9 apart, leaving 0.3 between neighbours. Even rows
                // span -17.775 to 17.325 and odd rows -17.325 to 17.775, so the block as a whole
                // is centred between the walls.
                float32 x = -17.775f + 0.9f * static_cast<float32>(c) + 0.45f * static_cast<float32>(r % 2);
                // The top row starts at 2 + 0.9 * 49 = 46.1, below the wall tops at 50.
                float32 y = 2.0f + 0.9f * static_cast<float32>(r);
                pvBody* body = AddDynamicBody(pvVec2(x, y));
                body->CreateFixture(&circle, 1.0f);
                m_circles.push_back(body);
            }
        }
    }

    SceneFigures Figures() const override {
        int escaped = 0;
        for (const pvBody* b : m_circles) {
            pvVec2 p = b->GetPosition();
            // The box has no lid, so a circle above the walls but between them does not count as
            // escaped.
            if (p.x < -20.0f || p.x > 20.0f || p.y < 0.0f) {
                ++escaped;
            }
        }
        SceneFigures f;
        f.Add("escaped", escaped, 0);
        return f;
    }

  private:
    std::vector<const pvBody*> m_circles;
};

// joint_chains: 40 chains of 50 pinned links hanging from the ground, links never colliding.
class JointChains : public PivexScene {
  public:
    JointChains() : PivexScene(SceneKind::jointChains) {
        pvPolygonShape link;
        link.SetAsBox(0.05f, 0.25f);
        pvFixtureDef fd;
        fd.shape = &link;
        fd.density = 20.0f;
        fd.filter.groupIndex = -1;

        for (int32 k = 0; k < 40; ++k) {
            // Places the chains 2 apart from x = -39 to x = 39, symmetric about 0.
            float32 x = 2.0f * static_cast<float32>(k) - 39.0f;
            pvBody* above = m_ground;
            for (int32 n = 0; n < 50; ++n) {
                // A link is 0.5 long, so link n reaches from -0.5 * n down to -0.5 * (n + 1). The
                // pin below sits at its top end, which is the bottom end of the link above; link 0
                // is pinned to the ground at y = 0.
                pvBody* body = AddDynamicBody(pvVec2(x, -0.25f - 0.5f * static_cast<float32>(n)));
                body->CreateFixture(&fd);

                pvRevoluteJointDef jd;
                jd.Initialize(above, body, pvVec2(x, -0.5f * static_cast<float32>(n)));
                m_world.CreateJoint(&jd);
                above = body;
            }
        }
    }

    SceneFigures Figures() const override {
        double maxGap = 0.0;
        for (const pvJoint* j = m_world.GetJointList(); j; j = j->GetNext()) {
            // Both anchors of an ideal pin are the same point, so their distance is the error the
            // solver has left in that joint.
            pvVec2 d = j->GetAnchorA() - j->GetAnchorB();
            maxGap = std::fmax(maxGap, std::hypot(static_cast<double>(d.x), static_cast<double>(d.y)));
        }
        SceneFigures f;
        f.Add("max_joint_gap", maxGap, 5);
        return f;
    }
};

}  // namespace

// The cast also yields null for a null scene. The scene keeps ownership of the returned world.
pvWorld* PivexSceneWorld(BenchScene* scene) {
    PivexScene* pivexScene = dynamic_cast<PivexScene*>(scene);
    return pivexScene != nullptr ? pivexScene->World() : nullptr;
}

// Returns null for a kind that no case handles. Solver and thread count are set after construction
// but before the first step, since the scene constructors only build and never step.
std::unique_ptr<BenchScene> CreatePivexScene(SceneKind kind, PivexSolver solver, int threads) {
    std::unique_ptr<PivexScene> scene;
    switch (kind) {
        case SceneKind::pyramid20:
            scene = std::make_unique<Pyramid20>();
            break;
        case SceneKind::pyramid100:
            scene = std::make_unique<Pyramid100>();
            break;
        case SceneKind::tumbler:
            scene = std::make_unique<Tumbler>();
            break;
        case SceneKind::rain:
            scene = std::make_unique<Rain>();
            break;
        case SceneKind::jointChains:
            scene = std::make_unique<JointChains>();
            break;
    }
    if (scene) {
        scene->UseSolver(solver);
        scene->World()->SetThreadCount(threads);
    }
    return scene;
}
