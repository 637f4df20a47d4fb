// The coloured joint solver: colouring, the hinges' set-up and batches, and the iterations in
// colour order.
#include "dynamics/contacts/pvColoredJointSolver.h"

#include <cstdint>
#include <cstring>

#include "common/pvStackAllocator.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

namespace {

const pvJointLaneKernels* JointKernelsOf(pvLanePath path) {
    switch (path) {
        case pv_avx2Lanes:
            return pv_avx2JointKernels;
        case pv_sse2Lanes:
            return pv_sse2JointKernels;
        case pv_scalarLanes:
        default:
            return pv_scalarJointKernels;
    }
}

// Rounds an offset up to the lanes' alignment.
int32 Aligned(int32 offset) { return (offset + pv_scratchAlignment - 1) & ~(pv_scratchAlignment - 1); }

// The velocities as the kernels see them: v.x, v.y, w of each body in turn.
float32* Floats(pvVelocity* velocities) { return reinterpret_cast<float32*>(velocities); }

}  // namespace

bool pvColoredJointSolver::TakesLanes(const pvJoint* joint) {
    if (joint->GetType() != e_revoluteJoint) {
        return false;
    }
    const pvRevoluteJoint* revolute = static_cast<const pvRevoluteJoint*>(joint);
    return revolute->m_enableLimit == false && revolute->m_enableMotor == false;
}

pvColoredJointSolver::pvColoredJointSolver(pvJoint** joints, int32 count, pvBody** bodies, int32 bodyCount,
                                           pvStackAllocator* allocator) {
    m_joints = joints;
    m_count = count;
    m_allocator = allocator;
    m_memory = nullptr;
    m_laneCount = 0;
    m_colorCount = 0;
    m_order = nullptr;
    m_serial = nullptr;
    m_serialCount = 0;
    m_batches = nullptr;
    m_movable = nullptr;
    m_kernels = JointKernelsOf(pvGetLanePath());
    m_start[0] = 0;
    m_batchStart[0] = 0;

    int32 candidates = 0;
    for (int32 i = 0; i < count; ++i) {
        candidates += TakesLanes(joints[i]) ? 1 : 0;
    }
    // One block: the batches first (aligned for the widest lanes), then the per-body and per-joint
    // arrays. Each colour's run of batches may end in one that is not full.
    const int32 batchCapacity = candidates / pv_batchLanes + pv_maxConstraintColors;
    const int64_t largest = 2 * pv_scratchAlignment +
                            static_cast<int64_t>(batchCapacity) * static_cast<int64_t>(sizeof(pvJointBatch)) +
                            static_cast<int64_t>(bodyCount) * 16 + static_cast<int64_t>(count) * 16 +
                            5 * pv_scratchAlignment;
    if (candidates == 0 || largest > pv_maxScratchSize) {
        // Nothing for the lanes (or an island too large for one block): every joint is serial, in
        // island order, and nothing is allocated.
        m_serial = nullptr;
        m_serialCount = count;
        return;
    }

    int32 size = pv_scratchAlignment;  // room to align the block's start
    const int32 batchesAt = 0;
    size += batchCapacity * static_cast<int32>(sizeof(pvJointBatch));
    const int32 masksAt = size - pv_scratchAlignment;
    size += Aligned(bodyCount * static_cast<int32>(sizeof(uint32)));
    const int32 orderAt = size - pv_scratchAlignment;
    size += Aligned(count * static_cast<int32>(sizeof(int32)));
    const int32 serialAt = size - pv_scratchAlignment;
    size += Aligned(count * static_cast<int32>(sizeof(int32)));
    const int32 colorsAt = size - pv_scratchAlignment;
    size += Aligned(count * static_cast<int32>(sizeof(int8)));
    const int32 movableAt = size - pv_scratchAlignment;
    size += Aligned(bodyCount * static_cast<int32>(sizeof(bool)));

    m_memory = allocator->Allocate(size);
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_memory);
    char* base = reinterpret_cast<char*>((address + pv_scratchAlignment - 1) &
                                         ~static_cast<uintptr_t>(pv_scratchAlignment - 1));
    m_batches = reinterpret_cast<pvJointBatch*>(base + batchesAt);
    uint32* colorMasks = reinterpret_cast<uint32*>(base + masksAt);
    m_order = reinterpret_cast<int32*>(base + orderAt);
    m_serial = reinterpret_cast<int32*>(base + serialAt);
    int8* colors = reinterpret_cast<int8*>(base + colorsAt);
    m_movable = reinterpret_cast<bool*>(base + movableAt);

    for (int32 i = 0; i < bodyCount; ++i) {
        m_movable[i] = bodies[i]->GetType() == pv_dynamicBody;
        colorMasks[i] = 0u;
    }

    // Colours in island order, the lowest free one (see pvColorJoint); the serial joints keep
    // island order.
    int32 highest = -1;
    for (int32 i = 0; i < count; ++i) {
        pvJoint* joint = joints[i];
        int32 color = -1;
        if (TakesLanes(joint)) {
            int32 a = joint->m_bodyA->m_islandIndex;
            int32 b = joint->m_bodyB->m_islandIndex;
            color = pvColorJoint(colorMasks, a, m_movable[a], b, m_movable[b]);
        }
        colors[i] = static_cast<int8>(color);
        if (color < 0) {
            m_serial[m_serialCount++] = i;
        } else {
            ++m_laneCount;
        }
        highest = pvMax(highest, color);
    }
    m_colorCount = highest + 1;

    // Counting sort by colour, island order within a colour.
    for (int32 c = 0; c <= m_colorCount; ++c) {
        m_start[c] = 0;
    }
    for (int32 i = 0; i < count; ++i) {
        if (colors[i] >= 0) {
            ++m_start[colors[i] + 1];
        }
    }
    for (int32 c = 0; c < m_colorCount; ++c) {
        m_start[c + 1] += m_start[c];
    }
    int32 cursor[pv_maxConstraintColors];
    for (int32 c = 0; c < m_colorCount; ++c) {
        cursor[c] = m_start[c];
    }
    for (int32 i = 0; i < count; ++i) {
        if (colors[i] >= 0) {
            m_order[cursor[colors[i]]++] = i;
        }
    }

    // The batches of each colour; their constraints are filled in at the step's set-up.
    int32 batch = 0;
    for (int32 c = 0; c < m_colorCount; ++c) {
        m_batchStart[c] = batch;
        batch += (m_start[c + 1] - m_start[c] + pv_batchLanes - 1) / pv_batchLanes;
    }
    m_batchStart[m_colorCount] = batch;
    pvAssert(batch <= batchCapacity);
}

pvColoredJointSolver::~pvColoredJointSolver() {
    if (m_memory != nullptr) {
        m_allocator->Free(m_memory);
    }
}

void pvColoredJointSolver::Prepare(pvRevoluteJoint* j, const pvSolverData& setUp, const pvSolverData& data,
                                   pvJointBatch* batch, int32 lane) {
    // The joint's own set-up without its warm start, which the lanes apply: with warm starting off
    // (setUp) it caches the step's arms and masses, sets its limit state, zeroes its impulses and
    // writes the velocities back as it read them. With warm starting on, the impulses are then
    // scaled as the set-up scales them before applying them.
    const pvVec3 impulse = j->m_impulse;
    j->pvRevoluteJoint::InitVelocityConstraints(setUp);
    if (data.step.warmStarting) {
        j->m_impulse = impulse;
        j->m_impulse *= data.step.dtRatio;
        j->m_motorImpulse *= data.step.dtRatio;
    }

    const pvMat33& K = j->m_mass;
    const pvVec2 rA = j->m_rA, rB = j->m_rB;
    const float32 mA = j->m_invMassA, mB = j->m_invMassB;
    const float32 iA = j->m_invIA, iB = j->m_invIB;

    // The two-by-two solve's determinant, taken once for the step.
    float32 det = K.ex.x * K.ey.y - K.ey.x * K.ex.y;
    if (det != 0.0f) {
        det = 1.0f / det;
    }

    batch->indexA[lane] = j->m_indexA;
    batch->indexB[lane] = j->m_indexB;
    batch->storeA[lane] = m_movable[j->m_indexA] ? j->m_indexA : -1;
    batch->storeB[lane] = m_movable[j->m_indexB] ? j->m_indexB : -1;
    batch->invMassA[lane] = mA;
    batch->invIA[lane] = iA;
    batch->invMassB[lane] = mB;
    batch->invIB[lane] = iB;
    batch->rAx[lane] = rA.x;
    batch->rAy[lane] = rA.y;
    batch->rBx[lane] = rB.x;
    batch->rBy[lane] = rB.y;
    batch->k11[lane] = K.ex.x;
    batch->k12[lane] = K.ey.x;
    batch->k22[lane] = K.ey.y;
    batch->invDet[lane] = det;
    batch->impulseX[lane] = j->m_impulse.x;
    batch->impulseY[lane] = j->m_impulse.y;
    batch->motorImpulse[lane] = j->m_motorImpulse;
    batch->impulseZ[lane] = j->m_impulse.z;
}

void pvColoredJointSolver::InitializeVelocityConstraints(const pvSolverData& data) {
    pvSolverData setUp = data;
    setUp.step.warmStarting = false;
    for (int32 c = 0; c < m_colorCount; ++c) {
        const int32 first = m_start[c];
        const int32 n = m_start[c + 1] - first;
        for (int32 k = 0; k < n; ++k) {
            pvJointBatch* batch = m_batches + m_batchStart[c] + k / pv_batchLanes;
            const int32 lane = k % pv_batchLanes;
            if (lane == 0) {
                // Empty lanes: zero masses and arms on body 0, nothing written back.
                std::memset(batch, 0, sizeof(*batch));
                for (int32 l = 0; l < pv_batchLanes; ++l) {
                    batch->joint[l] = -1;
                    batch->storeA[l] = -1;
                    batch->storeB[l] = -1;
                }
            }
            const int32 i = m_order[first + k];
            batch->joint[lane] = i;
            Prepare(static_cast<pvRevoluteJoint*>(m_joints[i]), setUp, data, batch, lane);
        }
        if (data.step.warmStarting) {
            m_kernels->warmStart(m_batches + m_batchStart[c], m_batchStart[c + 1] - m_batchStart[c],
                                 Floats(data.velocities));
        }
    }

    for (int32 k = 0; k < m_serialCount; ++k) {
        m_joints[m_serial != nullptr ? m_serial[k] : k]->InitVelocityConstraints(data);
    }
}

void pvColoredJointSolver::SolveVelocityConstraints(const pvSolverData& data) {
    float32* velocities = Floats(data.velocities);
    for (int32 c = 0; c < m_colorCount; ++c) {
        m_kernels->solveVelocities(m_batches + m_batchStart[c], m_batchStart[c + 1] - m_batchStart[c],
                                   velocities);
    }
    for (int32 k = 0; k < m_serialCount; ++k) {
        m_joints[m_serial != nullptr ? m_serial[k] : k]->SolveVelocityConstraints(data);
    }
}

void pvColoredJointSolver::StoreImpulses() {
    const int32 batchCount = m_batchStart[m_colorCount];
    for (int32 k = 0; k < batchCount; ++k) {
        const pvJointBatch* b = m_batches + k;
        for (int32 lane = 0; lane < pv_batchLanes && b->joint[lane] >= 0; ++lane) {
            pvRevoluteJoint* j = static_cast<pvRevoluteJoint*>(m_joints[b->joint[lane]]);
            j->m_impulse.x = b->impulseX[lane];
            j->m_impulse.y = b->impulseY[lane];
        }
    }
}

bool pvColoredJointSolver::SolvePositionConstraints(const pvSolverData& data) {
    // In island order, as the sequential solver corrects them: a chain corrected colour after
    // colour passes a correction on by one link per colour and iteration, and hangs twice as far
    // apart as one corrected from its top link down.
    bool okay = true;
    for (int32 j = 0; j < m_count; ++j) {
        bool jointOkay = m_joints[j]->SolvePositionConstraints(data);
        okay = okay && jointOkay;
    }
    return okay;
}
