/*
 * Builds and frees joints of ten kinds in block allocator memory and holds the state and behaviour
 * they share. Create first checks the numbers of the definition, then picks the concrete class by
 * the definition's type and lets Build construct it; a refused definition gives null before
 * anything is allocated. Destroy picks the size by the same type, so the switches in
 * IsValidValues, Create and Destroy must name the same kinds. The base constructor leaves the
 * joint unlinked, with empty edges and no gears attached.
 */
#include "dynamics/joints/pvJoint.h"

#include <new>

#include "common/pvBlockAllocator.h"
#include "dynamics/pvBody.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"

namespace {

// A gear reads its coupled joints as revolute or prismatic joints; anything else would be
// read through the wrong layout, so such a definition is refused.
bool IsGearable(const pvJoint* joint) {
    // The null test has to come first, because GetType is called on the pointer.
    return joint != nullptr &&
           (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

// The scalar overload only asks for a finite number; the vector overload below also bounds the
// coordinates.
bool Finite(float32 x) { return pvIsValid(x); }
// Anchors, axes and targets: coordinates within pv_maxCoordinate, as for bodies and shapes.
bool Finite(const pvVec2& v) { return pvIsWithin(v, pv_maxCoordinate); }
// NaN fails the comparison and positive infinity fails pvIsValid, so neither gets through. Zero is
// accepted, which matters for a frequency, where 0 selects a rigid distance joint.
bool NonNegative(float32 x) { return x >= 0.0f && pvIsValid(x); }

// The numbers each kind's solver divides by, multiplies into impulses or compares with: all
// finite, and those that are forces, torques, lengths, frequencies or damping ratios not negative.
bool IsValidValues(const pvJointDef* def) {
    // The type tag decides the cast, so it must match the struct that def really points to. The
    // definition constructors set it.
    switch (def->type) {
        case e_distanceJoint: {
            const pvDistanceJointDef* d = static_cast<const pvDistanceJointDef*>(def);
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && NonNegative(d->length) &&
                   NonNegative(d->frequencyHz) && NonNegative(d->dampingRatio);
        }
        case e_mouseJoint: {
            const pvMouseJointDef* d = static_cast<const pvMouseJointDef*>(def);
            return Finite(d->target) && NonNegative(d->maxForce) && NonNegative(d->frequencyHz) &&
                   NonNegative(d->dampingRatio);
        }
        case e_prismaticJoint: {
            const pvPrismaticJointDef* d = static_cast<const pvPrismaticJointDef*>(def);
            // The limits are checked even if the definition does not use them. Equal limits pass,
            // while lower 2 with upper 1 is refused.
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->localAxisA) &&
                   Finite(d->referenceAngle) && Finite(d->lowerTranslation) && Finite(d->upperTranslation) &&
                   d->lowerTranslation <= d->upperTranslation && NonNegative(d->maxMotorForce) &&
                   Finite(d->motorSpeed);
        }
        case e_revoluteJoint: {
            const pvRevoluteJointDef* d = static_cast<const pvRevoluteJointDef*>(def);
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->referenceAngle) &&
                   Finite(d->lowerAngle) && Finite(d->upperAngle) && d->lowerAngle <= d->upperAngle &&
                   Finite(d->motorSpeed) && NonNegative(d->maxMotorTorque);
        }
        case e_pulleyJoint: {
            const pvPulleyJointDef* d = static_cast<const pvPulleyJointDef*>(def);
            // The ratio must be finite and not zero, unlike the lengths, which may be zero.
            return Finite(d->groundAnchorA) && Finite(d->groundAnchorB) && Finite(d->localAnchorA) &&
                   Finite(d->localAnchorB) && NonNegative(d->lengthA) && NonNegative(d->lengthB) &&
                   Finite(d->ratio) && d->ratio != 0.0f;
        }
        case e_gearJoint:
            // Looks at the ratio only. The two joint pointers are checked in Create, before the
            // constructor follows them.
            return pvGearJoint::IsValidRatio(static_cast<const pvGearJointDef*>(def)->ratio);
        case e_wheelJoint: {
            const pvWheelJointDef* d = static_cast<const pvWheelJointDef*>(def);
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->localAxisA) &&
                   NonNegative(d->maxMotorTorque) && Finite(d->motorSpeed) && NonNegative(d->frequencyHz) &&
                   NonNegative(d->dampingRatio);
        }
        case e_weldJoint: {
            const pvWeldJointDef* d = static_cast<const pvWeldJointDef*>(def);
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && Finite(d->referenceAngle) &&
                   NonNegative(d->frequencyHz) && NonNegative(d->dampingRatio);
        }
        case e_frictionJoint: {
            const pvFrictionJointDef* d = static_cast<const pvFrictionJointDef*>(def);
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && NonNegative(d->maxForce) &&
                   NonNegative(d->maxTorque);
        }
        case e_ropeJoint: {
            const pvRopeJointDef* d = static_cast<const pvRopeJointDef*>(def);
            // The length rule belongs to the rope joint itself, so that it is stated in one place.
            return Finite(d->localAnchorA) && Finite(d->localAnchorB) && pvRopeJoint::IsValidMaxLength(d->maxLength);
        }
        // An unknown type is refused here, so Create returns null without reaching its own switch.
        default:
            return false;
    }
}

}  // namespace

// A member of pvJoint rather than a free function, because the joint classes keep their
// constructors protected and name pvJoint as a friend.
template <typename Kind, typename Def>
pvJoint* pvJoint::Build(const pvJointDef* def, pvBlockAllocator* allocator) {
    // Destroy must hand back this same size, so a kind built here needs its matching sizeof there.
    void* mem = allocator->Allocate(static_cast<int32>(sizeof(Kind)));
    return new (mem) Kind(static_cast<const Def*>(def));
}

// The caller must handle a null result, which means the definition was refused. The new joint is
// not yet linked to its bodies; the constructors only store the pointers.
pvJoint* pvJoint::Create(const pvJointDef* def, pvBlockAllocator* allocator) {
    if (!IsValidValues(def)) return nullptr;
    switch (def->type) {
        case e_distanceJoint:
            return Build<pvDistanceJoint, pvDistanceJointDef>(def, allocator);
        case e_mouseJoint:
            return Build<pvMouseJoint, pvMouseJointDef>(def, allocator);
        case e_prismaticJoint: {
            const pvPrismaticJointDef* pd = static_cast<const pvPrismaticJointDef*>(def);
            if (!(pd->lowerTranslation <= pd->upperTranslation)) return nullptr;
            return Build<pvPrismaticJoint, pvPrismaticJointDef>(def, allocator);
        }
        case e_revoluteJoint: {
            const pvRevoluteJointDef* rd = static_cast<const pvRevoluteJointDef*>(def);
            if (!(rd->lowerAngle <= rd->upperAngle)) return nullptr;
            return Build<pvRevoluteJoint, pvRevoluteJointDef>(def, allocator);
        }
        case e_pulleyJoint:
            return Build<pvPulleyJoint, pvPulleyJointDef>(def, allocator);
        case e_gearJoint: {
            const pvGearJointDef* gd = static_cast<const pvGearJointDef*>(def);
            // Must pass before Build, since the gear constructor dereferences both joints and
            // casts them by type.
            if (!IsGearable(gd->joint1) || !IsGearable(gd->joint2) || !pvGearJoint::IsValidRatio(gd->ratio)) {
                return nullptr;
            }
            return Build<pvGearJoint, pvGearJointDef>(def, allocator);
        }
        case e_wheelJoint:
            return Build<pvWheelJoint, pvWheelJointDef>(def, allocator);
        case e_weldJoint:
            return Build<pvWeldJoint, pvWeldJointDef>(def, allocator);
        case e_frictionJoint:
            return Build<pvFrictionJoint, pvFrictionJointDef>(def, allocator);
        case e_ropeJoint: {
            const pvRopeJointDef* rd = static_cast<const pvRopeJointDef*>(def);
            if (!pvRopeJoint::IsValidMaxLength(rd->maxLength)) return nullptr;
            return Build<pvRopeJoint, pvRopeJointDef>(def, allocator);
        }
        default:
            return nullptr;
    }
}

// The joint must come from Create with the same allocator. For a gear, the coupled joints must
// still exist, because its destructor edits their lists.
void pvJoint::Destroy(pvJoint* joint, pvBlockAllocator* allocator) {
    // Read before the destructor runs, since the object's members may not be used afterwards.
    pvJointType type = joint->m_type;
    // The virtual call runs the concrete class's destructor, which for a gear removes its two list
    // nodes. Memory is released separately below.
    joint->~pvJoint();

    int32 size = 0;
    switch (type) {
        case e_distanceJoint: size = sizeof(pvDistanceJoint); break;
        case e_mouseJoint: size = sizeof(pvMouseJoint); break;
        case e_prismaticJoint: size = sizeof(pvPrismaticJoint); break;
        case e_revoluteJoint: size = sizeof(pvRevoluteJoint); break;
        case e_pulleyJoint: size = sizeof(pvPulleyJoint); break;
        case e_gearJoint: size = sizeof(pvGearJoint); break;
        case e_wheelJoint: size = sizeof(pvWheelJoint); break;
        case e_weldJoint: size = sizeof(pvWeldJoint); break;
        case e_frictionJoint: size = sizeof(pvFrictionJoint); break;
        case e_ropeJoint: size = sizeof(pvRopeJoint); break;
        default: return;
    }
    // The allocator is told the size of the concrete class, not of pvJoint, because that is what
    // Build asked for.
    allocator->Free(joint, size);
}

// Copies the common fields without checking them. The body pointers are stored as given, and a
// gear joint replaces them in its own constructor.
pvJoint::pvJoint(const pvJointDef* def) {
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    // A placeholder until the joint is numbered; Dump prints this value as the joint's place in
    // joints[].
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
    // Head of the list of gears that couple this joint. Gear constructors and destructors maintain
    // it through LinkGear and UnlinkGear.
    m_gearLinks = nullptr;

    // The edges start empty, so building a joint does not yet attach it to either body.
    m_edgeA.joint = nullptr;
    m_edgeA.other = nullptr;
    m_edgeA.prev = nullptr;
    m_edgeA.next = nullptr;

    m_edgeB.joint = nullptr;
    m_edgeB.other = nullptr;
    m_edgeB.prev = nullptr;
    m_edgeB.next = nullptr;
}

// One inactive body is enough to make the joint inactive. Both body pointers must be non-null.
bool pvJoint::IsActive() const {
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

// Fallback for kinds that do not override it; it writes a comment line, so the dumped code stays
// valid.
void pvJoint::Dump() {
    pvLog("// Dump is not supported for this joint type.\n");
}

// Wakes both bodies, so that a change to the joint can act on either one even if it was asleep.
void pvJoint::WakeBodies() {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
}
