// The common face of the scene benchmark: the five scenes, their step counts,
// the stability figures a run reports and the interface every engine's scene
// builder implements. PivexScenes.cpp builds the scenes on Pivex, PeerScenes.cpp
// on the comparison engine; the driver (BenchMain.cpp) and the checksum tests
// only see this header.
#ifndef PIVEX_BENCH_SCENE_H
#define PIVEX_BENCH_SCENE_H

#include <cstdint>
#include <memory>

enum class SceneKind { pyramid20, pyramid100, tumbler, rain, jointChains };

/// One scene of the benchmark: its printed name and its step counts (1/60 s each).
struct SceneInfo {
    const char* name;
    SceneKind kind;
    int warmupSteps;    ///< not timed; the tumbler adds its boxes during these
    int measuredSteps;  ///< timed as one block
};

/// The five scenes in report order.
extern const SceneInfo kSceneInfos[5];

/// The scene with the given printed name, or null.
const SceneInfo* FindScene(const char* name);

/// The table row of a scene.
const SceneInfo& InfoOf(SceneKind kind);

/// The stability figures of one run. Plain data, so that a forked run can hand it
/// back through a pipe. A scene fills the figures it defines and leaves count 0 for
/// the others.
struct SceneFigures {
    static constexpr int kMaxFigures = 4;
    struct Figure {
        char name[24];
        double value;
        int decimals;  ///< digits after the point when printed; 0 prints an integer
    };
    Figure figures[kMaxFigures];
    int count = 0;

    void Add(const char* name, double value, int decimals);
};

/// Milliseconds per phase, summed over steps (the fields of the engine's step profile).
struct PhaseTimes {
    double step = 0.0;
    double collide = 0.0;
    double solve = 0.0;
    double solveInit = 0.0;
    double solveVelocity = 0.0;
    double solvePosition = 0.0;
    double broadphase = 0.0;
    double solveTOI = 0.0;
};

/// One scene built in one engine's fresh world. Construction builds the scene (not timed).
class BenchScene {
  public:
    virtual ~BenchScene() = default;

    /// Runs the warm-up steps (the tumbler adds a box after each of them) and records
    /// what the stability figures compare against.
    virtual void WarmUp() = 0;

    /// One measured step of 1/60 s.
    virtual void Step() = 0;

    /// Adds the phase timings of the last step to *sum; returns false for an engine that
    /// has no step profile.
    virtual bool AddPhases(PhaseTimes* sum) const = 0;

    /// The scene's stability figures for the current state.
    virtual SceneFigures Figures() const = 0;

    /// A hash of every body's position, angle, linear and angular velocity, bit for bit.
    virtual uint64_t Checksum() const = 0;

    /// Number of bodies and joints in the world (the static ground counts as a body).
    virtual int BodyCount() const = 0;
    virtual int JointCount() const = 0;
};

/// Pivex's two solvers: islands solved in island order (the default) or in colour order.
enum class PivexSolver { sequential, colored };

/// Builds a scene on Pivex, solved by the given solver on threads threads (pvWorld::SetThreadCount).
std::unique_ptr<BenchScene> CreatePivexScene(SceneKind kind, PivexSolver solver = PivexSolver::sequential,
                                             int threads = 1);

/// Builds a scene on the comparison engine; only linked when it was found at configure time.
std::unique_ptr<BenchScene> CreatePeerScene(SceneKind kind);

/// Name of the comparison engine as printed in the table.
extern const char* const kPeerName;

/// FNV-1a over raw bytes: the checksum's hash, kept here so both engines hash alike.
class BitHash {
  public:
    void Add(const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void AddValue(T value) {
        Add(&value, sizeof(value));
    }
    uint64_t Value() const { return m_hash; }

  private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

#endif
