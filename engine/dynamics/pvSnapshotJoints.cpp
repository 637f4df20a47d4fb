// The members of each joint kind in a world snapshot. One list per kind serves for writing and
// for reading, so the two cannot drift apart. Every member is kept, the per-step cache too:
// a joint that sleeps keeps its last solver values, and its reaction reads its impulses.
#include "dynamics/pvSnapshotState.h"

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
#include "dynamics/pvSnapshotStream.h"

// Streams the member values of a joint for each of the ten joint kinds handled here. SaveJointKind
// and RestoreJointKind both enter through KindFields, which picks the Fields overload for the
// joint's kind; the stream type S decides the direction, so the same call copies a member out with
// the writer and assigns it with the reader. No names or lengths are put between the values, so
// the order of the Field calls is the format itself. On restore the joint must already exist with
// its final kind, because this code fills in members and creates nothing.
struct pvSnapshotState::JointFields {

// Inserting, removing or moving a line in this list changes the byte layout of this joint kind, so
// snapshots written before the change would be read with values in the wrong members. The same
// holds for every list below.
template <typename S>
static void Fields(S& s, pvDistanceJoint* j) {
    s.Field(j->m_frequencyHz);
    s.Field(j->m_dampingRatio);
    s.Field(j->m_bias);
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_gamma);
    // The impulse has to travel with the settings: a freshly created joint would otherwise resume
    // from its creation value and drift from the original at the next step.
    s.Field(j->m_impulse);
    s.Field(j->m_length);
    // These indices are plain numbers kept in the joint. They are separate from the body numbers
    // that Save writes before this list and that Joints() turns back into body pointers.
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_u);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
}

// This kind carries two impulses, a linear and an angular one, and a limit and an effective mass
// for each, so a change to one half usually needs its counterpart in the other.
template <typename S>
static void Fields(S& s, pvFrictionJoint* j) {
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_linearImpulse);
    s.Field(j->m_angularImpulse);
    s.Field(j->m_maxForce);
    s.Field(j->m_maxTorque);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_linearMass);
    s.Field(j->m_angularMass);
}

// The coupled joints, their kinds and bodies C and D follow from the joints the gear was
// built over; the rest is its own.
template <typename S>
static void Fields(S& s, pvGearJoint* j) {
    // By the time a gear reaches this list, the numbers of its two coupled joints have already
    // been written or read by the caller, since the joint cannot be created without them. The
    // pointers to those joints are therefore left out here on purpose.
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_localAnchorC);
    s.Field(j->m_localAnchorD);
    s.Field(j->m_localAxisC);
    s.Field(j->m_localAxisD);
    s.Field(j->m_referenceAngleA);
    s.Field(j->m_referenceAngleB);
    s.Field(j->m_constant);
    s.Field(j->m_ratio);
    s.Field(j->m_impulse);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_indexC);
    s.Field(j->m_indexD);
    s.Field(j->m_lcA);
    s.Field(j->m_lcB);
    s.Field(j->m_lcC);
    s.Field(j->m_lcD);
    s.Field(j->m_mA);
    s.Field(j->m_mB);
    s.Field(j->m_mC);
    s.Field(j->m_mD);
    s.Field(j->m_iA);
    s.Field(j->m_iB);
    s.Field(j->m_iC);
    s.Field(j->m_iD);
    s.Field(j->m_JvAC);
    s.Field(j->m_JvBD);
    s.Field(j->m_JwA);
    s.Field(j->m_JwB);
    s.Field(j->m_JwC);
    s.Field(j->m_JwD);
    s.Field(j->m_mass);
}

// A shorter list than the others: there is a target instead of an anchor on body A, and the index,
// centre and mass values are those of body B alone.
template <typename S>
static void Fields(S& s, pvMouseJoint* j) {
    s.Field(j->m_localAnchorB);
    s.Field(j->m_targetA);
    s.Field(j->m_frequencyHz);
    s.Field(j->m_dampingRatio);
    s.Field(j->m_beta);
    s.Field(j->m_impulse);
    s.Field(j->m_maxForce);
    s.Field(j->m_gamma);
    s.Field(j->m_indexB);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
    s.Field(j->m_C);
}

// Settings, accumulated impulses and solver values share one list. Creation derives some of them
// from the definition, and streaming them all means that nothing derived at creation survives into
// the restored joint.
template <typename S>
static void Fields(S& s, pvPrismaticJoint* j) {
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_localXAxisA);
    s.Field(j->m_localYAxisA);
    s.Field(j->m_referenceAngle);
    s.Field(j->m_impulse);
    s.Field(j->m_motorImpulse);
    s.Field(j->m_lowerTranslation);
    s.Field(j->m_upperTranslation);
    s.Field(j->m_maxMotorForce);
    s.Field(j->m_motorSpeed);
    // Two switches and an enumerated limit state pass through the same Field call as the floats,
    // so both stream classes must accept these types and agree on their width.
    s.Field(j->m_enableLimit);
    s.Field(j->m_enableMotor);
    s.Field(j->m_limitState);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_axis);
    s.Field(j->m_perp);
    s.Field(j->m_s1);
    s.Field(j->m_s2);
    s.Field(j->m_a1);
    s.Field(j->m_a2);
    s.Field(j->m_K);
    s.Field(j->m_motorMass);
}

// The ground anchors, both lengths and the constant are stored as they are rather than worked out
// again from the body positions, which may have moved since the joint was made.
template <typename S>
static void Fields(S& s, pvPulleyJoint* j) {
    s.Field(j->m_groundAnchorA);
    s.Field(j->m_groundAnchorB);
    s.Field(j->m_lengthA);
    s.Field(j->m_lengthB);
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_constant);
    s.Field(j->m_ratio);
    s.Field(j->m_impulse);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_uA);
    s.Field(j->m_uB);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
}

// The order differs from the prismatic list, with the limit state last instead of next to its
// switches. That is harmless, as each kind is read back by its own overload, but lines cannot be
// copied from one list to another without care.
template <typename S>
static void Fields(S& s, pvRevoluteJoint* j) {
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_impulse);
    s.Field(j->m_motorImpulse);
    s.Field(j->m_enableMotor);
    s.Field(j->m_maxMotorTorque);
    s.Field(j->m_motorSpeed);
    s.Field(j->m_enableLimit);
    s.Field(j->m_referenceAngle);
    s.Field(j->m_lowerAngle);
    s.Field(j->m_upperAngle);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
    s.Field(j->m_motorMass);
    s.Field(j->m_limitState);
}

// Both the permitted maximum and the current length are kept, as is the limit state at the end, so
// the joint resumes in the state it was saved in.
template <typename S>
static void Fields(S& s, pvRopeJoint* j) {
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_maxLength);
    s.Field(j->m_length);
    s.Field(j->m_impulse);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_u);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
    s.Field(j->m_state);
}

// The bias and gamma values are stored beside the frequency and damping ratio instead of being
// derived from them on restore.
template <typename S>
static void Fields(S& s, pvWeldJoint* j) {
    s.Field(j->m_frequencyHz);
    s.Field(j->m_dampingRatio);
    s.Field(j->m_bias);
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_referenceAngle);
    s.Field(j->m_gamma);
    s.Field(j->m_impulse);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_rA);
    s.Field(j->m_rB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_mass);
}

// Three separate impulses are carried, for the constraint, the motor and the spring; leaving out
// one would restart that part alone from its creation value.
template <typename S>
static void Fields(S& s, pvWheelJoint* j) {
    s.Field(j->m_frequencyHz);
    s.Field(j->m_dampingRatio);
    s.Field(j->m_localAnchorA);
    s.Field(j->m_localAnchorB);
    s.Field(j->m_localXAxisA);
    s.Field(j->m_localYAxisA);
    s.Field(j->m_impulse);
    s.Field(j->m_motorImpulse);
    s.Field(j->m_springImpulse);
    s.Field(j->m_maxMotorTorque);
    s.Field(j->m_motorSpeed);
    s.Field(j->m_enableMotor);
    s.Field(j->m_indexA);
    s.Field(j->m_indexB);
    s.Field(j->m_localCenterA);
    s.Field(j->m_localCenterB);
    s.Field(j->m_invMassA);
    s.Field(j->m_invMassB);
    s.Field(j->m_invIA);
    s.Field(j->m_invIB);
    s.Field(j->m_ax);
    s.Field(j->m_ay);
    s.Field(j->m_sAx);
    s.Field(j->m_sBx);
    s.Field(j->m_sAy);
    s.Field(j->m_sBy);
    s.Field(j->m_mass);
    s.Field(j->m_motorMass);
    s.Field(j->m_springMass);
    s.Field(j->m_bias);
    s.Field(j->m_gamma);
}

// Dispatch goes by the joint's own type, not by a value from the stream, so while reading, the
// joint must have been created from the saved kind beforehand.
template <typename S>
static void KindFields(S& s, pvJoint* joint) {
    switch (joint->GetType()) {
        case e_revoluteJoint: Fields(s, static_cast<pvRevoluteJoint*>(joint)); break;
        case e_prismaticJoint: Fields(s, static_cast<pvPrismaticJoint*>(joint)); break;
        case e_distanceJoint: Fields(s, static_cast<pvDistanceJoint*>(joint)); break;
        case e_pulleyJoint: Fields(s, static_cast<pvPulleyJoint*>(joint)); break;
        case e_mouseJoint: Fields(s, static_cast<pvMouseJoint*>(joint)); break;
        case e_gearJoint: Fields(s, static_cast<pvGearJoint*>(joint)); break;
        case e_wheelJoint: Fields(s, static_cast<pvWheelJoint*>(joint)); break;
        case e_weldJoint: Fields(s, static_cast<pvWeldJoint*>(joint)); break;
        case e_frictionJoint: Fields(s, static_cast<pvFrictionJoint*>(joint)); break;
        case e_ropeJoint: Fields(s, static_cast<pvRopeJoint*>(joint)); break;
        // A kind without a case streams nothing and reports nothing. A new joint kind therefore
        // needs a case here, a Fields overload, and a record in JointDefs::For, which otherwise
        // refuses the kind on restore.
        default: break;
    }
}

};

void pvSnapshotState::SaveJointKind(const pvJoint* joint, pvSnapshotWriter* out) {
    // The writer only reads the members.
    JointFields::KindFields(*out, const_cast<pvJoint*>(joint));
}

// Reports no result: a read that runs out of data is left in the reader's failed state, which
// Joints() tests after this call.
void pvSnapshotState::RestoreJointKind(pvJoint* joint, pvSnapshotReader* in) {
    JointFields::KindFields(*in, joint);
}
