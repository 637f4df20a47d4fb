/*
 * Keeps coordinate1 + ratio * coordinate2 at the value it had when the gear was built, by pushing
 * on the moving and carrier bodies of two coupled joints. The constructor copies the frames of
 * both joints, measures that constant and hooks the gear into their lists; the destructor unhooks
 * it. In a step, InitVelocityConstraints must run first, because it caches indices, masses and
 * Jacobians that SolveVelocityConstraints uses unchanged. SolvePositionConstraints reuses the
 * cached indices and masses but rebuilds the Jacobians from the positions as they move. A carrier
 * outside the island takes part in the arithmetic as a fixed body and is not written back.
 */
#include "dynamics/joints/pvGearJoint.h"

#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvTimeStep.h"

// Gear constraint over four bodies: A and B move, C and D carry the coupled joints.
//   C = coordinate1 + ratio * coordinate2 - constant
// Revolute side:  coordinate = aA - aC - reference; J = [0, 1, 0, -1] on (vA, wA, vC, wC).
// Prismatic side: coordinate = dot(pA - pC, axis) in C's frame;
//                 J = [u, cross(rA, u), -u, -cross(rC, u)] on (vA, wA, vC, wC).
// Side B carries the same rows scaled by the ratio.

namespace {

// Common form of a revolute or prismatic joint, so that the constructor can treat both sides
// alike. The carrier is the coupled joint's body A and the moving body its body B.
struct SideGeometry {
    pvVec2 localAnchorCarrier;
    pvVec2 localAnchorMoving;
    // Unit of travel for a prismatic joint, in the carrier's frame; zero for a revolute joint,
    // which has no axis.
    pvVec2 localAxisCarrier;
    float32 referenceAngle;
    float32 coordinate;
};

// Reads a coupled joint's frames and its coordinate at the bodies' current transforms.
SideGeometry MeasureSide(const pvJoint* joint, const pvTransform& xfCarrier, float32 angleCarrier,
                         const pvTransform& xfMoving, float32 angleMoving) {
    SideGeometry side;
    // Only two kinds are told apart, so the else branch takes the joint to be prismatic.
    // pvJoint::Create refuses other kinds before the constructor gets here.
    if (joint->GetType() == e_revoluteJoint) {
        const pvRevoluteJoint* revolute = static_cast<const pvRevoluteJoint*>(joint);
        side.localAnchorCarrier = revolute->GetLocalAnchorA();
        side.localAnchorMoving = revolute->GetLocalAnchorB();
        side.referenceAngle = revolute->GetReferenceAngle();
        side.localAxisCarrier.SetZero();
        // The angle is not wrapped, so full turns count. With a moving angle of 1.0, a carrier
        // angle of 0.25 and a reference of 0.25, the coordinate is 0.5.
        side.coordinate = angleMoving - angleCarrier - side.referenceAngle;
    } else {
        const pvPrismaticJoint* prismatic = static_cast<const pvPrismaticJoint*>(joint);
        side.localAnchorCarrier = prismatic->GetLocalAnchorA();
        side.localAnchorMoving = prismatic->GetLocalAnchorB();
        side.referenceAngle = prismatic->GetReferenceAngle();
        side.localAxisCarrier = prismatic->GetLocalAxisA();

        pvVec2 pC = side.localAnchorCarrier;
        // The moving anchor is brought into the carrier's frame, where the axis and pC are stored.
        // With an unrotated carrier at (1, 0), a moving body at (4, 0), both anchors zero and axis
        // (1, 0), the coordinate is 3.
        pvVec2 pA = pvMulT(xfCarrier.q, pvMul(xfMoving.q, side.localAnchorMoving) + (xfMoving.p - xfCarrier.p));
        side.coordinate = pvDot(pA - pC, side.localAxisCarrier);
    }
    return side;
}

// Inserts at the head in constant time. The node lives inside the gear joint, so the list
// allocates nothing, but it holds a pointer into the joint until UnlinkGear is called.
void LinkGear(pvGearLink* link, pvJoint* gear, pvGearLink** head) {
    link->gear = gear;
    link->prev = nullptr;
    link->next = *head;
    if (*head != nullptr) (*head)->prev = link;
    *head = link;
}

// The neighbours are joined before the node's own pointers are cleared, since both steps read
// them. The head moves on only if this node was first; in a list of one it becomes null.
void UnlinkGear(pvGearLink* link, pvGearLink** head) {
    if (link->prev != nullptr) link->prev->next = link->next;
    if (link->next != nullptr) link->next->prev = link->prev;
    if (*head == link) *head = link->next;
    link->prev = nullptr;
    link->next = nullptr;
}

}  // namespace

// The coupled joints must be non-null and fully built, because their types, bodies, frames and
// list heads are read here.
pvGearJoint::pvGearJoint(const pvGearJointDef* def) : pvJoint(def) {
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    LinkGear(&m_link1, this, &m_joint1->m_gearLinks);
    LinkGear(&m_link2, this, &m_joint2->m_gearLinks);

    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();

    // Side A: the moving body of joint1 becomes this joint's body A.
    m_bodyC = m_joint1->GetBodyA();
    // Replaces the body A that the base constructor took from the definition; body B is replaced
    // the same way below.
    m_bodyA = m_joint1->GetBodyB();
    {
        SideGeometry side = MeasureSide(m_joint1, m_bodyC->GetTransform(), m_bodyC->m_sweep.a, m_bodyA->GetTransform(),
                                        m_bodyA->m_sweep.a);
        m_localAnchorC = side.localAnchorCarrier;
        m_localAnchorA = side.localAnchorMoving;
        m_referenceAngleA = side.referenceAngle;
        m_localAxisC = side.localAxisCarrier;
        // Holds side A's share alone until the ratio and side B's coordinate are known.
        m_constant = side.coordinate;
    }

    // Side B: the moving body of joint2 becomes this joint's body B.
    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    float32 coordinateB;
    {
        SideGeometry side = MeasureSide(m_joint2, m_bodyD->GetTransform(), m_bodyD->m_sweep.a, m_bodyB->GetTransform(),
                                        m_bodyB->m_sweep.a);
        m_localAnchorD = side.localAnchorCarrier;
        m_localAnchorB = side.localAnchorMoving;
        m_referenceAngleB = side.referenceAngle;
        m_localAxisD = side.localAxisCarrier;
        coordinateB = side.coordinate;
    }

    m_ratio = def->ratio;
    // Taken from the current pose, so the gear starts with no error. Coordinates 0.5 and 0.25 with
    // ratio 2 give 0.5 + 2 * 0.25 = 1.0.
    m_constant = m_constant + m_ratio * coordinateB;
    m_impulse = 0.0f;

    // Placeholder values for the solver cache; InitVelocityConstraints overwrites them before they
    // are used in a step.
    m_indexA = m_indexB = m_indexC = m_indexD = 0;
    m_lcA.SetZero();
    m_lcB.SetZero();
    m_lcC.SetZero();
    m_lcD.SetZero();
    m_mA = m_mB = m_mC = m_mD = 0.0f;
    m_iA = m_iB = m_iC = m_iD = 0.0f;
    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
    m_mass = 0.0f;
}

// Both coupled joints must still be alive here, because their list heads may be rewritten. A gear
// therefore has to go before the joints it couples.
pvGearJoint::~pvGearJoint() {
    UnlinkGear(&m_link1, &m_joint1->m_gearLinks);
    UnlinkGear(&m_link2, &m_joint2->m_gearLinks);
}

// A carrier is in the island being solved exactly when it is active and its moving body is
// not static (a static body does not pull its other joints into the island). Otherwise its
// island index belongs to some other body, so it is read from the body and treated as fixed.
static bool CarrierInIsland(const pvBody* carrier, const pvBody* moving) {
    return carrier->IsActive() && moving->GetType() != pv_staticBody;
}

void pvGearJoint::InitVelocityConstraints(const pvSolverData& data) {
    bool inC = CarrierInIsland(m_bodyC, m_bodyA);
    bool inD = CarrierInIsland(m_bodyD, m_bodyB);

    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    // The index -1 records that the carrier is outside the island. The two solve methods test for
    // it instead of deciding again.
    m_indexC = inC ? m_bodyC->m_islandIndex : -1;
    m_indexD = inD ? m_bodyD->m_islandIndex : -1;
    m_lcA = m_bodyA->m_sweep.localCenter;
    m_lcB = m_bodyB->m_sweep.localCenter;
    m_lcC = m_bodyC->m_sweep.localCenter;
    m_lcD = m_bodyD->m_sweep.localCenter;
    m_mA = m_bodyA->m_invMass;
    m_mB = m_bodyB->m_invMass;
    // Zero inverse mass and inertia make an outside carrier immovable: it adds nothing to the
    // effective mass and no impulse changes its velocity.
    m_mC = inC ? m_bodyC->m_invMass : 0.0f;
    m_mD = inD ? m_bodyD->m_invMass : 0.0f;
    m_iA = m_bodyA->m_invI;
    m_iB = m_bodyB->m_invI;
    m_iC = inC ? m_bodyC->m_invI : 0.0f;
    m_iD = inD ? m_bodyD->m_invI : 0.0f;

    float32 aA = data.positions[m_indexA].a;
    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;

    float32 aB = data.positions[m_indexB].a;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;

    // An outside carrier still supplies its real angle, which orients the prismatic axis, but
    // counts as having no velocity.
    float32 aC = inC ? data.positions[m_indexC].a : m_bodyC->m_sweep.a;
    pvVec2 vC = inC ? data.velocities[m_indexC].v : pvVec2(0.0f, 0.0f);
    float32 wC = inC ? data.velocities[m_indexC].w : 0.0f;

    float32 aD = inD ? data.positions[m_indexD].a : m_bodyD->m_sweep.a;
    pvVec2 vD = inD ? data.velocities[m_indexD].v : pvVec2(0.0f, 0.0f);
    float32 wD = inD ? data.velocities[m_indexD].w : 0.0f;

    pvRot qA(aA), qB(aB), qC(aC), qD(aD);

    // Sums J * invM * JT over both sides, and is inverted only once both have been added.
    m_mass = 0.0f;

    if (m_typeA == e_revoluteJoint) {
        // A revolute coordinate depends on angles alone, so the linear row is zero and the angular
        // entries are 1. The minus sign for body C is applied where the row is used.
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_iA + m_iC;
    } else {
        // The axis is turned to world space, and both arms run from a body's centre of mass to its
        // anchor, because the solver moves bodies about their centres.
        pvVec2 u = pvMul(qC, m_localAxisC);
        pvVec2 rC = pvMul(qC, m_localAnchorC - m_lcC);
        pvVec2 rA = pvMul(qA, m_localAnchorA - m_lcA);
        m_JvAC = u;
        m_JwC = pvCross(rC, u);
        m_JwA = pvCross(rA, u);
        m_mass += m_mC + m_mA + m_iC * m_JwC * m_JwC + m_iA * m_JwA * m_JwA;
    }

    if (m_typeB == e_revoluteJoint) {
        m_JvBD.SetZero();
        // The ratio is folded into side B's row, so it enters the mass squared. With inverse
        // inertias of 1 for A and B, fixed carriers and ratio 2, two revolute sides sum to 1 + 4 =
        // 5.
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (m_iB + m_iD);
    } else {
        pvVec2 u = pvMul(qD, m_localAxisD);
        pvVec2 rD = pvMul(qD, m_localAnchorD - m_lcD);
        pvVec2 rB = pvMul(qB, m_localAnchorB - m_lcB);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * pvCross(rD, u);
        m_JwB = m_ratio * pvCross(rB, u);
        m_mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * m_JwD * m_JwD + m_iB * m_JwB * m_JwB;
    }

    // The sum is zero when no body can respond along the row. A zero mass then yields zero
    // impulses instead of a division by zero.
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

    // Starts from the impulse accumulated in the previous step so that fewer iterations are
    // needed. A and B are pushed along the row, C and D against it.
    if (data.step.warmStarting) {
        // Applied as stored: the gear's impulse is not rescaled by the step ratio.
        vA += (m_mA * m_impulse) * m_JvAC;
        wA += m_iA * m_impulse * m_JwA;
        vB += (m_mB * m_impulse) * m_JvBD;
        wB += m_iB * m_impulse * m_JwB;
        vC -= (m_mC * m_impulse) * m_JvAC;
        wC -= m_iC * m_impulse * m_JwC;
        vD -= (m_mD * m_impulse) * m_JvBD;
        wD -= m_iD * m_impulse * m_JwD;
    } else {
        // Without this the old total would stay in m_impulse and be reported as reaction, although
        // it was not applied in this step.
        m_impulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
    // An outside carrier has index -1, which must not be used to address the velocity array.
    if (inC) {
        data.velocities[m_indexC].v = vC;
        data.velocities[m_indexC].w = wC;
    }
    if (inD) {
        data.velocities[m_indexD].v = vD;
        data.velocities[m_indexD].w = wD;
    }
}

void pvGearJoint::SolveVelocityConstraints(const pvSolverData& data) {
    bool inC = m_indexC >= 0;
    bool inD = m_indexD >= 0;

    pvVec2 vA = data.velocities[m_indexA].v;
    float32 wA = data.velocities[m_indexA].w;
    pvVec2 vB = data.velocities[m_indexB].v;
    float32 wB = data.velocities[m_indexB].w;
    pvVec2 vC = inC ? data.velocities[m_indexC].v : pvVec2(0.0f, 0.0f);
    float32 wC = inC ? data.velocities[m_indexC].w : 0.0f;
    pvVec2 vD = inD ? data.velocities[m_indexD].v : pvVec2(0.0f, 0.0f);
    float32 wD = inD ? data.velocities[m_indexD].w : 0.0f;

    // Rate of change of the geared sum. In the example with mass 1/5 and ratio 2, wA = 3 and wB =
    // 1 give 3 + 2 * 1 = 5.
    float32 Cdot = pvDot(m_JvAC, vA - vC) + pvDot(m_JvBD, vB - vD);
    Cdot += (m_JwA * wA - m_JwC * wC) + (m_JwB * wB - m_JwD * wD);

    // The gear is an equality constraint, so the impulse may have either sign and is not clamped.
    // Here it is -1, which makes wA = 2 and wB = -1, and the rate 2 - 2 = 0.
    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;

    vA += (m_mA * impulse) * m_JvAC;
    wA += m_iA * impulse * m_JwA;
    vB += (m_mB * impulse) * m_JvBD;
    wB += m_iB * impulse * m_JwB;
    vC -= (m_mC * impulse) * m_JvAC;
    wC -= m_iC * impulse * m_JwC;
    vD -= (m_mD * impulse) * m_JvBD;
    wD -= m_iD * impulse * m_JwD;

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
    if (inC) {
        data.velocities[m_indexC].v = vC;
        data.velocities[m_indexC].w = wC;
    }
    if (inD) {
        data.velocities[m_indexD].v = vD;
        data.velocities[m_indexD].w = wD;
    }
}

// Corrects drift in the poses directly. Its impulses are local and do not enter m_impulse, so they
// affect neither warm starting nor the reported reaction.
bool pvGearJoint::SolvePositionConstraints(const pvSolverData& data) {
    bool inC = m_indexC >= 0;
    bool inD = m_indexD >= 0;

    pvVec2 cA = data.positions[m_indexA].c;
    float32 aA = data.positions[m_indexA].a;
    pvVec2 cB = data.positions[m_indexB].c;
    float32 aB = data.positions[m_indexB].a;
    // An outside carrier's pose comes from its own sweep, since the position array has no entry
    // for it.
    pvVec2 cC = inC ? data.positions[m_indexC].c : m_bodyC->m_sweep.c;
    float32 aC = inC ? data.positions[m_indexC].a : m_bodyC->m_sweep.a;
    pvVec2 cD = inD ? data.positions[m_indexD].c : m_bodyD->m_sweep.c;
    float32 aD = inD ? data.positions[m_indexD].a : m_bodyD->m_sweep.a;

    pvRot qA(aA), qB(aB), qC(aC), qD(aD);

    float32 coordinateA, coordinateB;

    pvVec2 JvAC, JvBD;
    float32 JwA, JwB, JwC, JwD;
    // Rebuilt on each call, because earlier corrections have turned the axes and arms; only the
    // body masses and indices come from the cache.
    float32 mass = 0.0f;

    if (m_typeA == e_revoluteJoint) {
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += m_iA + m_iC;

        coordinateA = aA - aC - m_referenceAngleA;
    } else {
        pvVec2 u = pvMul(qC, m_localAxisC);
        pvVec2 rC = pvMul(qC, m_localAnchorC - m_lcC);
        pvVec2 rA = pvMul(qA, m_localAnchorA - m_lcA);
        JvAC = u;
        JwC = pvCross(rC, u);
        JwA = pvCross(rA, u);
        mass += m_mC + m_mA + m_iC * JwC * JwC + m_iA * JwA * JwA;

        // Both points are measured from the carrier's centre of mass rather than its origin. The
        // shift is the same for both and cancels, so the coordinate agrees with the one the
        // constructor measured.
        pvVec2 pC = m_localAnchorC - m_lcC;
        pvVec2 pA = pvMulT(qC, rA + (cA - cC));
        coordinateA = pvDot(pA - pC, m_localAxisC);
    }

    if (m_typeB == e_revoluteJoint) {
        JvBD.SetZero();
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (m_iB + m_iD);

        coordinateB = aB - aD - m_referenceAngleB;
    } else {
        pvVec2 u = pvMul(qD, m_localAxisD);
        pvVec2 rD = pvMul(qD, m_localAnchorD - m_lcD);
        pvVec2 rB = pvMul(qB, m_localAnchorB - m_lcB);
        JvBD = m_ratio * u;
        JwD = m_ratio * pvCross(rD, u);
        JwB = m_ratio * pvCross(rB, u);
        mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * JwD * JwD + m_iB * JwB * JwB;

        pvVec2 pD = m_localAnchorD - m_lcD;
        pvVec2 pB = pvMulT(qD, rB + (cB - cD));
        coordinateB = pvDot(pB - pD, m_localAxisD);
    }

    // Positive when the geared sum is too large. An error of 0.1 with a mass sum of 5 gives an
    // impulse of -0.02; with ratio 2 the angles change by -0.02 and -0.04, and the sum by -0.02 -
    // 0.08 = -0.1.
    float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;

    float32 impulse = 0.0f;
    // With nothing movable the impulse stays zero and the poses are written back unchanged.
    if (mass > 0.0f) {
        impulse = -C / mass;
    }

    cA += m_mA * impulse * JvAC;
    aA += m_iA * impulse * JwA;
    cB += m_mB * impulse * JvBD;
    aB += m_iB * impulse * JwB;
    cC -= m_mC * impulse * JvAC;
    aC -= m_iC * impulse * JwC;
    cD -= m_mD * impulse * JvBD;
    aD -= m_iD * impulse * JwD;

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;
    if (inC) {
        data.positions[m_indexC].c = cC;
        data.positions[m_indexC].a = aC;
    }
    if (inD) {
        data.positions[m_indexD].c = cD;
        data.positions[m_indexD].a = aD;
    }

    // The gear never holds up the island's position iterations.
    return true;
}

pvVec2 pvGearJoint::GetAnchorA() const {
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

pvVec2 pvGearJoint::GetAnchorB() const {
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

// Zero when side A is revolute, since its linear row is zero. It uses the row cached by the last
// InitVelocityConstraints.
pvVec2 pvGearJoint::GetReactionForce(float32 inv_dt) const {
    pvVec2 P = m_impulse * m_JvAC;
    return inv_dt * P;
}

float32 pvGearJoint::GetReactionTorque(float32 inv_dt) const {
    float32 L = m_impulse * m_JwA;
    return inv_dt * L;
}

// The log recreates the gear from entries of bodies[] and joints[], so these indices must already
// be numbered to match, and both coupled joints must be recreated before the gear.
void pvGearJoint::Dump() {
    int32 indexA = m_bodyA->m_islandIndex;
    int32 indexB = m_bodyB->m_islandIndex;

    int32 index1 = m_joint1->m_index;
    int32 index2 = m_joint2->m_index;

    pvLog("  pvGearJointDef jd;\n");
    pvLog("  jd.bodyA = bodies[%d];\n", indexA);
    pvLog("  jd.bodyB = bodies[%d];\n", indexB);
    pvLog("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    pvLog("  jd.joint1 = joints[%d];\n", index1);
    pvLog("  jd.joint2 = joints[%d];\n", index2);
    // The trailing f is printed literally after the exponent, so the output reads as a float
    // constant such as 2.000000000000000e+00f.
    pvLog("  jd.ratio = %.15lef;\n", m_ratio);
    pvLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
