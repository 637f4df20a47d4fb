// The coloured contact solver: colouring, the lanes' batches, and the iterations in colour order.
//
// [SECTION] Instruction paths
// [SECTION] Construction: constraint records and colours
// [SECTION] Velocity constraints: batches, warm start, iterations, impulse storage
// [SECTION] Position constraints
#include "dynamics/contacts/pvColoredContactSolver.h"

#include <cstdint>
#include <cstring>

#include "dynamics/pvBody.h"

// [SECTION] Instruction paths

namespace {

bool ProcessorHasAvx2() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // Also checks that the operating system saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

const pvLaneKernels* KernelsOf(pvLanePath path) {
    switch (path) {
        case pv_avx2Lanes:
            return pv_avx2LaneKernels;
        case pv_sse2Lanes:
            return pv_sse2LaneKernels;
        case pv_scalarLanes:
        default:
            return pv_scalarLaneKernels;
    }
}

pvLanePath WidestLanePath() {
    if (pvHasLanePath(pv_avx2Lanes)) {
        return pv_avx2Lanes;
    }
    if (pvHasLanePath(pv_sse2Lanes)) {
        return pv_sse2Lanes;
    }
    return pv_scalarLanes;
}

// The path in use; chosen on first use.
bool g_lanePathChosen = false;
pvLanePath g_lanePath = pv_scalarLanes;

// A colour is split only into parts of at least this many batches (eight contacts each, some
// 50 ns of work): a part of less than a few microseconds does not pay for the hand-over and for
// the bodies' cache lines moving to another core.
int32 g_minBatchesPerTask = pv_defaultMinBatchesPerTask;

}  // namespace

bool pvHasLanePath(pvLanePath path) {
    switch (path) {
        case pv_scalarLanes:
            return true;
        case pv_sse2Lanes:
            return pv_sse2LaneKernels != nullptr;
        case pv_avx2Lanes:
            return pv_avx2LaneKernels != nullptr && ProcessorHasAvx2();
        default:
            return false;
    }
}

pvLanePath pvGetLanePath() {
    if (g_lanePathChosen == false) {
        g_lanePath = WidestLanePath();
        g_lanePathChosen = true;
    }
    return g_lanePath;
}

void pvSetMinBatchesPerTask(int32 batches) {
    g_minBatchesPerTask = batches > 0 ? batches : pv_defaultMinBatchesPerTask;
}

bool pvSetLanePath(pvLanePath path) {
    if (pvHasLanePath(path) == false) {
        return false;
    }
    g_lanePath = path;
    g_lanePathChosen = true;
    return true;
}

// [SECTION] Construction

namespace {

static_assert(sizeof(pvVelocity) == 3 * sizeof(float32), "the kernels see a body's velocity as three floats");

static_assert(sizeof(pvPosition) == 3 * sizeof(float32), "the kernels see a body's position as three floats");

// The island's velocities as the kernels see them: v.x, v.y, w of each body in turn.
float32* VelocityFloats(pvVelocity* velocities) { return reinterpret_cast<float32*>(velocities); }

// The island's positions likewise: c.x, c.y, a.
float32* PositionFloats(pvPosition* positions) { return reinterpret_cast<float32*>(positions); }

// Counting sort of n constraints by colour (colour -1, the serial ones, last), keeping island
// order within a colour. start gets colorCount + 2 entries.
void SortByColor(const int8* colors, int32 n, int32 colorCount, int32* order, int32* start) {
    for (int32 c = 0; c < colorCount + 2; ++c) {
        start[c] = 0;
    }
    for (int32 i = 0; i < n; ++i) {
        int32 c = colors[i] >= 0 ? colors[i] : colorCount;
        ++start[c + 1];
    }
    for (int32 c = 0; c < colorCount + 1; ++c) {
        start[c + 1] += start[c];
    }
    // start[c] is now where colour c begins; fill behind a moving cursor per colour.
    int32 cursor[pv_maxConstraintColors + 1];
    for (int32 c = 0; c < colorCount + 1; ++c) {
        cursor[c] = start[c];
    }
    for (int32 i = 0; i < n; ++i) {
        int32 c = colors[i] >= 0 ? colors[i] : colorCount;
        order[cursor[c]++] = i;
    }
}

// Sine and cosine of an angle as a rotation evaluates them.
void SinCos(float32 angle, float32* s, float32* c) {
    pvRot q;
    q.Set(angle);
    *s = q.s;
    *c = q.c;
}

// The kind of position batch a contact goes to.
int32 PositionKindOf(const pvContactPositionConstraint& pc) {
    if (pc.type == pvManifold::e_circles) {
        return pv_circlesPosition;
    }
    return pc.pointCount == 2 ? pv_facePosition2 : pv_facePosition1;
}

// Places the solver's arrays one after another in one block, each aligned for the widest lanes.
class ArrayLayout {
  public:
    /// Reserves room for count elements of T; returns where they start.
    template <typename T>
    int64_t Add(int32 count) {
        int64_t at = (m_size + pv_scratchAlignment - 1) & ~static_cast<int64_t>(pv_scratchAlignment - 1);
        m_size = at + static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T));
        return at;
    }

    int64_t Size() const { return m_size; }

  private:
    int64_t m_size = 0;
};

template <typename T>
T* At(void* base, int64_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

// Where the solver's arrays for an island of count contacts and bodyCount bodies lie.
struct SolverLayout {
    SolverLayout(int32 count, int32 bodyCount) {
        // Each colour's two lists (two-point and one-point contacts) may end in a batch that is not
        // full, and so may the serial list; the same for the three kinds of position batches.
        batchCapacity = count / pv_batchLanes + 2 * pv_maxConstraintColors + 1;
        positionBatchCapacity = count / pv_batchLanes + pv_positionKindCount * pv_maxConstraintColors + 1;
        ArrayLayout layout;
        positionsAt = layout.Add<pvContactPositionConstraint>(count);
        velocitiesAt = layout.Add<pvContactVelocityConstraint>(count);
        rotationsAt = layout.Add<pvCachedRotation>(bodyCount);
        laneRotationsAt = layout.Add<pvLaneRotationCache>(bodyCount);
        movableAt = layout.Add<bool>(bodyCount);
        orderAt = layout.Add<int32>(count);
        listAt = layout.Add<int32>(count);
        batchesAt = layout.Add<pvContactBatch>(batchCapacity);
        positionBatchesAt = layout.Add<pvPositionBatch>(positionBatchCapacity);
        masksAt = layout.Add<uint32>(bodyCount);
        colorsAt = layout.Add<int8>(count);
        size = layout.Size();
    }

    int32 batchCapacity, positionBatchCapacity;
    int64_t positionsAt, velocitiesAt, rotationsAt, laneRotationsAt, movableAt, orderAt, listAt;
    int64_t batchesAt, positionBatchesAt, masksAt, colorsAt;
    int64_t size;
};

// An empty lane: no constraint, nothing written back; its zero masses and arms act on body 0.
template <class Batch>
void ClearLane(Batch* b, int32 lane) {
    b->constraint[lane] = -1;
    b->storeA[lane] = -1;
    b->storeB[lane] = -1;
}

// What velocity and position lanes share: the constraint, its bodies (written back only where
// they can move) and their inverse masses.
template <class Batch, class Constraint>
void SetLaneBodies(Batch* b, int32 lane, int32 constraint, const Constraint& c, const bool* movable) {
    b->constraint[lane] = constraint;
    b->indexA[lane] = c.indexA;
    b->indexB[lane] = c.indexB;
    b->storeA[lane] = movable[c.indexA] ? c.indexA : -1;
    b->storeB[lane] = movable[c.indexB] ? c.indexB : -1;
    b->invMassA[lane] = c.invMassA;
    b->invIA[lane] = c.invIA;
    b->invMassB[lane] = c.invMassB;
    b->invIB[lane] = c.invIB;
}

}  // namespace

bool pvColoredContactSolver::CanSolve(int32 contactCount, int32 bodyCount) {
    return SolverLayout(contactCount, bodyCount).size <= pv_maxScratchSize;
}

pvColoredContactSolver::pvColoredContactSolver(const pvContactSolverDef* def, pvBody** bodies,
                                               pvScratchBuffer* scratch) {
    m_step = def->step;
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;
    m_count = def->count;
    m_bodyCount = def->bodyCount;

    const SolverLayout layout(m_count, m_bodyCount);
    pvAssert(layout.size <= pv_maxScratchSize);
    m_batchCapacity = layout.batchCapacity;
    m_batchCount = 0;
    m_positionBatchCapacity = layout.positionBatchCapacity;
    m_positionBatchCount = 0;

    void* base = scratch->Reserve(static_cast<int32>(layout.size));
    m_positionConstraints = At<pvContactPositionConstraint>(base, layout.positionsAt);
    m_velocityConstraints = At<pvContactVelocityConstraint>(base, layout.velocitiesAt);
    m_rotations = At<pvCachedRotation>(base, layout.rotationsAt);
    m_laneRotations = At<pvLaneRotationCache>(base, layout.laneRotationsAt);
    m_movable = At<bool>(base, layout.movableAt);
    m_contactOrder = At<int32>(base, layout.orderAt);
    m_list = At<int32>(base, layout.listAt);
    m_batches = At<pvContactBatch>(base, layout.batchesAt);
    m_positionBatches = At<pvPositionBatch>(base, layout.positionBatchesAt);
    uint32* colorMasks = At<uint32>(base, layout.masksAt);
    int8* colors = At<int8>(base, layout.colorsAt);

    m_kernels = KernelsOf(pvGetLanePath());
    m_tasks = nullptr;

    pvContactConstraints::Initialize(*def, nullptr, m_velocityConstraints, m_positionConstraints);
    pvContactConstraints::ResetRotations(m_rotations, m_bodyCount);

    for (int32 i = 0; i < m_bodyCount; ++i) {
        m_movable[i] = bodies[i]->GetType() == pv_dynamicBody;
        // The rotation of angle +0: sine +0 and cosine 1 exactly.
        m_laneRotations[i] = {0u, 0.0f, 1.0f};
    }

    // Colours, in island order, rising along each body's contacts (see pvColorConstraint).
    for (int32 i = 0; i < m_bodyCount; ++i) {
        colorMasks[i] = 0;
    }

    int32 highest = -1;
    for (int32 i = 0; i < m_count; ++i) {
        const pvContactVelocityConstraint* vc = m_velocityConstraints + i;
        int32 color = pvColorConstraint(colorMasks, vc->indexA, m_movable[vc->indexA], vc->indexB,
                                        m_movable[vc->indexB]);
        colors[i] = static_cast<int8>(color);
        highest = pvMax(highest, color);
    }
    m_colorCount = highest + 1;

    SortByColor(colors, m_count, m_colorCount, m_contactOrder, m_contactStart);

    // The position batches: within a colour, one run of batches per kind of manifold.
    int32 batch = 0;
    for (int32 c = 0; c < m_colorCount; ++c) {
        for (int32 kind = 0; kind < pv_positionKindCount; ++kind) {
            int32 n = 0;
            for (int32 k = m_contactStart[c]; k < m_contactStart[c + 1]; ++k) {
                int32 i = m_contactOrder[k];
                if (PositionKindOf(m_positionConstraints[i]) == kind) {
                    m_list[n++] = i;
                }
            }
            m_positionStart[c][kind] = batch;
            batch = PackPositions(m_list, n, batch);
        }
    }
    int32 serialStart = m_contactStart[m_colorCount];
    for (int32 kind = 0; kind < pv_positionKindCount; ++kind) {
        m_positionStart[m_colorCount][kind] = batch;
    }
    m_positionBatchCount = PackPositions(m_contactOrder + serialStart, m_count - serialStart, batch);
}

// [SECTION] Velocity constraints

namespace {

// The kernel passes over one colour that may be split over tasks.
enum ColorPassKind { kWarmStart, kVelocities, kPositions };

// The kernels a colour's batches go through: warm start, the two velocity kernels, and the
// position kernel of each kind (kPositionKernel + kind).
enum KernelKind { kWarmStartKernel, kTwoPointKernel, kOnePointKernel, kPositionKernel };


// One task's result, on a cache line of its own.
struct alignas(pv_cacheLineSize) TaskSeparation {
    float32 minSeparation;
};

}  // namespace

// Batches [first, end) that go through one kernel.
struct pvColoredContactSolver::Segment {
    int32 first;
    int32 end;
    int32 kernel;
};

struct pvColoredContactSolver::ColorPass {
    pvColoredContactSolver* solver;
    Segment segments[pv_positionKindCount];
    int32 segmentCount;
    int32 batchCount;  ///< of all segments
    int32 taskCount;
    TaskSeparation results[pv_maxThreads];
};

float32 pvColoredContactSolver::RunSegments(const Segment* segments, int32 segmentCount, int32 first, int32 end,
                                            float32 minSeparation) {
    // [first, end) counts the batches of the segments one after another.
    int32 offset = 0;
    for (int32 k = 0; k < segmentCount; ++k) {
        const Segment& g = segments[k];
        int32 from = g.first + pvMax(first - offset, 0);
        int32 to = g.first + pvMin(end - offset, g.end - g.first);
        offset += g.end - g.first;
        if (from >= to) {
            continue;
        }
        const int32 n = to - from;
        switch (g.kernel) {
            case kWarmStartKernel:
                m_kernels->warmStart(m_batches + from, n, VelocityFloats(m_velocities));
                break;
            case kTwoPointKernel:
                m_kernels->solveTwoPoint(m_batches + from, n, VelocityFloats(m_velocities));
                break;
            case kOnePointKernel:
                m_kernels->solveOnePoint(m_batches + from, n, VelocityFloats(m_velocities));
                break;
            default: {
                const pvLaneRotations rotations = {m_laneRotations, &SinCos};
                minSeparation = m_kernels->solvePositions[g.kernel - kPositionKernel](
                    m_positionBatches + from, n, PositionFloats(m_positions), rotations, minSeparation);
                break;
            }
        }
    }
    return minSeparation;
}

void pvColoredContactSolver::RunColorPass(void* context, int32 task) {
    ColorPass* pass = static_cast<ColorPass*>(context);
    const int32 first = static_cast<int32>(static_cast<int64_t>(pass->batchCount) * task / pass->taskCount);
    const int32 end = static_cast<int32>(static_cast<int64_t>(pass->batchCount) * (task + 1) / pass->taskCount);
    pass->results[task].minSeparation =
        pass->solver->RunSegments(pass->segments, pass->segmentCount, first, end, 0.0f);
}

float32 pvColoredContactSolver::SolveColor(int32 what, int32 c, float32 minSeparation) {
    Segment segments[pv_positionKindCount];
    int32 segmentCount = 0;
    if (what == kPositions) {
        for (int32 kind = 0; kind < pv_positionKindCount; ++kind) {
            int32 end = kind + 1 < pv_positionKindCount ? m_positionStart[c][kind + 1] : m_positionStart[c + 1][0];
            segments[segmentCount++] = {m_positionStart[c][kind], end, kPositionKernel + kind};
        }
    } else if (what == kWarmStart) {
        // Two segments, so that the two-point batches' last one is known too (see below).
        segments[segmentCount++] = {m_twoPointStart[c], m_onePointStart[c], kWarmStartKernel};
        segments[segmentCount++] = {m_onePointStart[c], m_twoPointStart[c + 1], kWarmStartKernel};
    } else {
        segments[segmentCount++] = {m_twoPointStart[c], m_onePointStart[c], kTwoPointKernel};
        segments[segmentCount++] = {m_onePointStart[c], m_twoPointStart[c + 1], kOnePointKernel};
    }

    int32 batchCount = 0;
    for (int32 k = 0; k < segmentCount; ++k) {
        batchCount += segments[k].end - segments[k].first;
    }
    int32 taskCount = m_tasks != nullptr ? pvMin(m_tasks->taskCount, batchCount / g_minBatchesPerTask) : 1;
    if (taskCount <= 1) {
        return RunSegments(segments, segmentCount, 0, batchCount, minSeparation);
    }

    // A batch that is not full reads body 0 in its empty lanes, which another task may be moving:
    // each segment's last batch, when it is not full, runs here first (the constraints of a colour
    // share no dynamic body, so when one is solved does not change the results).
    ColorPass pass;
    pass.solver = this;
    pass.segmentCount = segmentCount;
    pass.batchCount = 0;
    pass.taskCount = taskCount;
    for (int32 k = 0; k < segmentCount; ++k) {
        Segment g = segments[k];
        if (g.first < g.end) {
            const int32* constraint = what == kPositions ? m_positionBatches[g.end - 1].constraint
                                                         : m_batches[g.end - 1].constraint;
            if (constraint[pv_batchLanes - 1] < 0) {
                Segment tail = {g.end - 1, g.end, g.kernel};
                minSeparation = RunSegments(&tail, 1, 0, 1, minSeparation);
                --g.end;
            }
        }
        pass.segments[k] = g;
        pass.batchCount += g.end - g.first;
    }
    m_tasks->Run(&RunColorPass, &pass, taskCount);

    // The tasks' minima in task order: the smallest separation whatever the split.
    for (int32 t = 0; t < taskCount; ++t) {
        float32 s = pass.results[t].minSeparation;
        minSeparation = minSeparation < s ? minSeparation : s;
    }
    return minSeparation;
}

int32 pvColoredContactSolver::Pack(const int32* contacts, int32 count, int32 batch) {
    for (int32 first = 0; first < count; first += pv_batchLanes) {
        pvAssert(batch < m_batchCapacity);
        pvContactBatch* b = m_batches + batch++;
        std::memset(b, 0, sizeof(*b));

        for (int32 lane = 0; lane < pv_batchLanes; ++lane) {
            if (first + lane >= count) {
                ClearLane(b, lane);
                b->pointCount[lane] = b->pointCount[0];
                continue;
            }

            int32 i = contacts[first + lane];
            const pvContactVelocityConstraint* vc = m_velocityConstraints + i;
            SetLaneBodies(b, lane, i, *vc, m_movable);
            b->pointCount[lane] = vc->pointCount;
            b->normalX[lane] = vc->normal.x;
            b->normalY[lane] = vc->normal.y;
            b->friction[lane] = vc->friction;
            b->tangentSpeed[lane] = vc->tangentSpeed;
            for (int32 j = 0; j < vc->pointCount; ++j) {
                const pvVelocityConstraintPoint* vcp = vc->points + j;
                pvBatchPoint* p = b->points + j;
                p->rAx[lane] = vcp->rA.x;
                p->rAy[lane] = vcp->rA.y;
                p->rBx[lane] = vcp->rB.x;
                p->rBy[lane] = vcp->rB.y;
                p->normalMass[lane] = vcp->normalMass;
                p->tangentMass[lane] = vcp->tangentMass;
                p->velocityBias[lane] = vcp->velocityBias;
                p->normalImpulse[lane] = vcp->normalImpulse;
                p->tangentImpulse[lane] = vcp->tangentImpulse;
            }
            if (vc->pointCount == 2) {
                b->k11[lane] = vc->K.ex.x;
                b->k12[lane] = vc->K.ex.y;
                b->k22[lane] = vc->K.ey.y;
                b->m11[lane] = vc->normalMass.ex.x;
                b->m12[lane] = vc->normalMass.ex.y;
                b->m21[lane] = vc->normalMass.ey.x;
                b->m22[lane] = vc->normalMass.ey.y;
            }
        }
    }
    return batch;
}

void pvColoredContactSolver::InitializeVelocityConstraints() {
    pvContactConstraints::PrepareVelocities(m_velocityConstraints, m_positionConstraints, m_count,
                                            m_positions, m_velocities, m_rotations);

    // Within a colour, the two-point contacts and the one-point contacts fill batches of their own
    // (the order inside a colour does not change the result). The preparation may have reduced
    // a contact to one point, so the batches are laid out only now.
    int32* list = m_list;
    int32 batch = 0;
    for (int32 c = 0; c < m_colorCount; ++c) {
        for (int32 points = 2; points >= 1; --points) {
            int32 n = 0;
            for (int32 k = m_contactStart[c]; k < m_contactStart[c + 1]; ++k) {
                int32 i = m_contactOrder[k];
                if (m_velocityConstraints[i].pointCount == points) {
                    list[n++] = i;
                }
            }
            if (points == 2) {
                m_twoPointStart[c] = batch;
            } else {
                m_onePointStart[c] = batch;
            }
            batch = Pack(list, n, batch);
        }
    }
    m_twoPointStart[m_colorCount] = batch;
    int32 serialStart = m_contactStart[m_colorCount];
    m_batchCount = Pack(m_contactOrder + serialStart, m_count - serialStart, batch);
}

void pvColoredContactSolver::WarmStart() {
    for (int32 c = 0; c < m_colorCount; ++c) {
        SolveColor(kWarmStart, c, 0.0f);
    }
    int32 serial = m_twoPointStart[m_colorCount];
    pvWarmStartSerial(m_batches + serial, m_batchCount - serial, VelocityFloats(m_velocities));
}

void pvColoredContactSolver::SolveVelocityConstraints() {
    for (int32 c = 0; c < m_colorCount; ++c) {
        SolveColor(kVelocities, c, 0.0f);
    }
    int32 serial = m_twoPointStart[m_colorCount];
    pvSolveSerial(m_batches + serial, m_batchCount - serial, VelocityFloats(m_velocities));
}

void pvColoredContactSolver::StoreImpulses() {
    for (int32 k = 0; k < m_batchCount; ++k) {
        const pvContactBatch* b = m_batches + k;
        for (int32 lane = 0; lane < pv_batchLanes && b->constraint[lane] >= 0; ++lane) {
            pvContactVelocityConstraint* vc = m_velocityConstraints + b->constraint[lane];
            for (int32 j = 0; j < vc->pointCount; ++j) {
                vc->points[j].normalImpulse = b->points[j].normalImpulse[lane];
                vc->points[j].tangentImpulse = b->points[j].tangentImpulse[lane];
            }
        }
    }
    pvContactConstraints::StoreImpulses(m_velocityConstraints, m_count, m_contacts);
}

// [SECTION] Position constraints

int32 pvColoredContactSolver::PackPositions(const int32* contacts, int32 count, int32 batch) {
    for (int32 first = 0; first < count; first += pv_batchLanes) {
        pvAssert(batch < m_positionBatchCapacity);
        pvPositionBatch* b = m_positionBatches + batch++;
        std::memset(b, 0, sizeof(*b));

        for (int32 lane = 0; lane < pv_batchLanes; ++lane) {
            if (first + lane >= count) {
                ClearLane(b, lane);
                b->kind[lane] = b->kind[0];
                continue;
            }

            int32 i = contacts[first + lane];
            const pvContactPositionConstraint* pc = m_positionConstraints + i;
            SetLaneBodies(b, lane, i, *pc, m_movable);
            b->kind[lane] = PositionKindOf(*pc);
            b->faceB[lane] = pc->type == pvManifold::e_faceB ? -1 : 0;
            b->centredA[lane] = pc->centredA ? 1 : 0;
            b->centredB[lane] = pc->centredB ? 1 : 0;
            for (int32 j = 0; j < pc->pointCount; ++j) {
                b->localPointsX[j][lane] = pc->localPoints[j].x;
                b->localPointsY[j][lane] = pc->localPoints[j].y;
            }
            b->localNormalX[lane] = pc->localNormal.x;
            b->localNormalY[lane] = pc->localNormal.y;
            b->localPointX[lane] = pc->localPoint.x;
            b->localPointY[lane] = pc->localPoint.y;
            b->localCenterAX[lane] = pc->localCenterA.x;
            b->localCenterAY[lane] = pc->localCenterA.y;
            b->localCenterBX[lane] = pc->localCenterB.x;
            b->localCenterBY[lane] = pc->localCenterB.y;
            b->radiusA[lane] = pc->radiusA;
            b->radiusB[lane] = pc->radiusB;
        }
    }
    return batch;
}

bool pvColoredContactSolver::SolvePositionConstraints() {
    float32 minSeparation = 0.0f;

    // Split over tasks, the lanes of a colour may share a body that is not dynamic: its rotation is
    // cached here beforehand (as the kernels would), so that the tasks only read its entry.
    if (m_tasks != nullptr && m_tasks->taskCount > 1) {
        for (int32 i = 0; i < m_bodyCount; ++i) {
            if (m_movable[i]) {
                continue;
            }
            uint32 bits;
            std::memcpy(&bits, &m_positions[i].a, sizeof(bits));
            pvLaneRotationCache* cache = m_laneRotations + i;
            if (cache->angleBits != bits) {
                cache->angleBits = bits;
                SinCos(m_positions[i].a, &cache->s, &cache->c);
            }
        }
    }

    // Colour after colour, kind after kind; the serial contacts last.
    for (int32 c = 0; c < m_colorCount; ++c) {
        minSeparation = SolveColor(kPositions, c, minSeparation);
    }
    int32 serial = m_positionStart[m_colorCount][0];
    const pvLaneRotations rotations = {m_laneRotations, &SinCos};
    minSeparation = pvSolvePositionsSerial(m_positionBatches + serial, m_positionBatchCount - serial,
                                           PositionFloats(m_positions), rotations, minSeparation);

    // Separations are never pushed beyond -slop, so allow a margin of three slops.
    return minSeparation >= -3.0f * pv_linearSlop;
}
