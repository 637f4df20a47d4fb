// The payload of a world snapshot (layout in pvSnapshotState.h):
//   [SECTION] Helpers: section marks, record sizes, pointer-to-index tables
//   [SECTION] Save
//   [SECTION] Restore: world, bodies and fixtures, joints, tree, contacts
//
// A restore builds the world through the engine's own factories (so every structure they
// keep is built as usual), then overwrites each object's state with the saved values. Every
// count, index, kind and link is checked before it is used; the first value that no saved
// world can hold ends the restore, and the world built so far is deleted.
#include "dynamics/pvSnapshotState.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "collision/pvBroadPhase.h"
#include "collision/pvDynamicTree.h"
#include "collision/pvProxyPairSet.h"
#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/contacts/pvContact.h"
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
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvSnapshot.h"
#include "dynamics/pvSnapshotStream.h"
#include "dynamics/pvWorld.h"

// [SECTION] Helpers

namespace {

// Writes a world as one flat stream and rebuilds a world from such a stream. Save numbers bodies,
// fixtures and joints from oldest to newest and replaces pointers by those numbers, so each
// section refers to objects written before it, or in the case of gears to earlier joints. Restore
// reads the world settings first, then a Restorer runs bodies, joints, tree and contacts in that
// order, sharing tables that map the saved numbers to the new objects. Creating objects oldest
// first matters, since the engine's lists are newest first and come out in the saved order.
// Settings and user data are put in place last, once every section has passed its checks.
constexpr uint32 Mark(char a, char b, char c, char d) {
    return static_cast<uint32>(static_cast<uint8>(a)) | (static_cast<uint32>(static_cast<uint8>(b)) << 8) |
           (static_cast<uint32>(static_cast<uint8>(c)) << 16) | (static_cast<uint32>(static_cast<uint8>(d)) << 24);
}

// The first letter lands in the lowest byte, so 'B', 'O', 'D', 'Y' (0x42, 0x4F, 0x44, 0x59) gives
// 0x59444F42. A section read from the wrong position is very unlikely to match its mark, which
// stops the restore close to where reader and writer parted.
const uint32 kBodiesMark = Mark('B', 'O', 'D', 'Y');
const uint32 kJointsMark = Mark('J', 'O', 'N', 'T');
const uint32 kTreeMark = Mark('T', 'R', 'E', 'E');
const uint32 kContactsMark = Mark('C', 'O', 'N', 'T');
const uint32 kEndMark = Mark('E', 'N', 'D', '.');

// The fewest bytes each record takes, so that a count can be checked against the data left.
const int32 kBodyBytes = 127;
// The part that does not depend on the shape: 12 bytes of material values, 6 of filter, 1 for the
// sensor flag, 8 of tag, 5 for shape kind and radius, 4 for the proxy count. A real fixture takes
// more, so this stays a lower bound.
const int32 kFixtureBytes = 36;
// Kind 1, two body numbers 8, two flags 2, index 4 and tag 8 make 23. The members of the kind
// follow and are not counted.
const int32 kJointBytes = 23;
// A free node is the smallest: its height and its next link, 4 bytes each. A node in use takes 32.
const int32 kNodeBytes = 8;
// A contact without manifold points: 20 bytes of fixtures, children and flags, 18 of manifold
// header, 20 for the impact count and the four floats, 8 for the sequence. Every point adds 20.
const int32 kContactBytes = 66;
const int32 kMoveBytes = 4;
const int32 kVertexBytes = 8;

// The body flag bits a snapshot may contain, the low six. Bodies() refuses any other bit, so a new
// saved body flag has to be added here or its snapshots will not load.
const uint32 kBodyFlags = 0x003f;
// Bits 0 to 3 and bit 5; a contact saved with 0x10 set would be refused by Contacts().
const uint32 kContactFlags = 0x002f;

// Sorted (address, index) pairs: the index of an object while saving, without touching it.
class PointerIndex {
  public:
    // The capacity is fixed here and Add does not check it, so callers must count their objects
    // first. The minimum of one entry keeps an empty world from asking for a block of zero bytes.
    explicit PointerIndex(int32 capacity) : m_count(0) {
        m_entries = static_cast<Entry*>(pvAlloc(pvMax(capacity, 1) * static_cast<int32>(sizeof(Entry))));
    }
    ~PointerIndex() { pvFree(m_entries); }

    PointerIndex(const PointerIndex&) = delete;
    PointerIndex& operator=(const PointerIndex&) = delete;

    // Appends without keeping the order, so Sort must run after the last Add and before the next
    // Find.
    void Add(const void* p, int32 index) {
        // Addresses are kept as integers because comparing unrelated pointers with < has no
        // guaranteed order in C++, while integers sort reliably.
        m_entries[m_count].key = reinterpret_cast<std::uintptr_t>(p);
        m_entries[m_count].index = index;
        ++m_count;
    }

    // May be called again after more entries were added, which Save does at each gear joint.
    void Sort() {
        std::sort(m_entries, m_entries + m_count, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }

    /// The index added with p; -1 if there is none.
    int32 Find(const void* p) const {
        // The binary search yields the first entry whose key is not below the one wanted. That can
        // be the end or a larger address, hence both tests before the index is used.
        std::uintptr_t key = reinterpret_cast<std::uintptr_t>(p);
        const Entry* begin = m_entries;
        const Entry* end = m_entries + m_count;
        const Entry* e =
            std::lower_bound(begin, end, key, [](const Entry& a, std::uintptr_t k) { return a.key < k; });
        return (e != end && e->key == key) ? e->index : -1;
    }

  private:
    struct Entry {
        std::uintptr_t key;
        int32 index;
    };
    Entry* m_entries;
    int32 m_count;
};

// A table of pointers from pvAlloc (all null at first), freed with the table.
template <typename T>
class PointerTable {
  public:
    PointerTable() : m_items(nullptr) {}
    // The pointer must be null before Allocate runs, because Allocate begins by freeing whatever
    // the table holds.
    explicit PointerTable(int32 count) : m_items(nullptr) { Allocate(count); }
    ~PointerTable() { pvFree(m_items); }

    // Copying is disabled because two tables holding one block would both free it.
    PointerTable(const PointerTable&) = delete;
    PointerTable& operator=(const PointerTable&) = delete;

    // Drops the old contents without carrying anything over, so a table is sized once, before it
    // is filled.
    void Allocate(int32 count) {
        pvFree(m_items);
        int32 n = pvMax(count, 1);
        m_items = static_cast<T**>(pvAlloc(n * static_cast<int32>(sizeof(T*))));
        for (int32 i = 0; i < n; ++i) m_items[i] = nullptr;
    }

    // There is no range check; an index taken from a snapshot has to be validated before it gets
    // here.
    T*& operator[](int32 i) { return m_items[i]; }

  private:
    T** m_items;
};

// A table of tags from pvAlloc.
class TagTable {
  public:
    TagTable() : m_tags(nullptr) {}
    ~TagTable() { pvFree(m_tags); }

    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;

    // Unlike PointerTable, the entries start out uninitialised. RestoreTags reads them only after
    // a complete restore, when every one has been written.
    void Allocate(int32 count) {
        pvFree(m_tags);
        m_tags = static_cast<std::uint64_t*>(pvAlloc(pvMax(count, 1) * static_cast<int32>(sizeof(std::uint64_t))));
    }

    std::uint64_t& operator[](int32 i) { return m_tags[i]; }

  private:
    std::uint64_t* m_tags;
};

}  // namespace

// Record lists and writers of the parts of a world, nested in pvSnapshotState for its access.
struct pvSnapshotState::Records {

// The fields of a body that are plain values, in their saved order.
template <typename S>
static void BodyState(S& s, pvBody* b) {
    // The sequence of these calls is the stored layout and adds up to 112 bytes. With type, flags
    // and fixture count before it and the tag after it, that makes the 127 of kBodyBytes, which
    // must be adjusted when a field is added or removed.
    s.Field(b->m_islandIndex);
    s.Field(b->m_transform.p);
    s.Field(b->m_transform.q);
    s.Field(b->m_sweep.localCenter);
    s.Field(b->m_sweep.c0);
    s.Field(b->m_sweep.c);
    s.Field(b->m_sweep.a0);
    s.Field(b->m_sweep.a);
    s.Field(b->m_sweep.alpha0);
    s.Field(b->m_linearVelocity);
    s.Field(b->m_angularVelocity);
    s.Field(b->m_force);
    s.Field(b->m_torque);
    s.Field(b->m_mass);
    s.Field(b->m_invMass);
    s.Field(b->m_I);
    s.Field(b->m_invI);
    s.Field(b->m_linearDamping);
    s.Field(b->m_angularDamping);
    s.Field(b->m_gravityScale);
    s.Field(b->m_sleepTime);
}

// Where a body is and how it moves: what the time of impact and the solvers start from.
static bool IsFinite(const pvBody* b) {
    // The sweep's alpha0 is absent because Bodies() tests its range separately, and that test
    // already turns away NaN and infinity.
    const float32 values[] = {b->m_transform.p.x, b->m_transform.p.y, b->m_transform.q.s, b->m_transform.q.c,
                              b->m_sweep.localCenter.x, b->m_sweep.localCenter.y, b->m_sweep.c0.x,
                              b->m_sweep.c0.y, b->m_sweep.c.x, b->m_sweep.c.y, b->m_sweep.a0, b->m_sweep.a,
                              b->m_linearVelocity.x, b->m_linearVelocity.y, b->m_angularVelocity, b->m_force.x,
                              b->m_force.y, b->m_torque};
    for (float32 v : values) {
        if (!pvIsValid(v)) return false;
    }
    return true;
}

// Takes a non-const box because the reader assigns through it. The writing callers cast const away
// and the box is left unchanged.
template <typename S>
static void BoxState(S& s, pvAABB& box) {
    s.Field(box.lowerBound);
    s.Field(box.upperBound);
}

// [SECTION] Save

static void SaveShape(const pvShape* shape, pvSnapshotWriter* out) {
    // Kind and radius come first for every shape, so ReadShape knows which layout follows. The
    // layouts below must match its cases field for field.
    out->U8(static_cast<uint32>(shape->m_type));
    out->F32(shape->m_radius);
    switch (shape->m_type) {
        case pvShape::e_circle: {
            const pvCircleShape* circle = static_cast<const pvCircleShape*>(shape);
            out->Field(circle->m_p);
        } break;
        case pvShape::e_edge: {
            // The edge's own two vertices precede its neighbours, numbered 0 and 3. The neighbours
            // are written even when their flags are false, which keeps the record at a fixed size.
            const pvEdgeShape* edge = static_cast<const pvEdgeShape*>(shape);
            out->Field(edge->m_vertex1);
            out->Field(edge->m_vertex2);
            out->Field(edge->m_vertex0);
            out->Field(edge->m_vertex3);
            out->Bool(edge->m_hasVertex0);
            out->Bool(edge->m_hasVertex3);
        } break;
        case pvShape::e_polygon: {
            const pvPolygonShape* polygon = static_cast<const pvPolygonShape*>(shape);
            out->Field(polygon->m_centroid);
            // Only the vertices in use are written, each with its normal. A triangle takes 8 + 4 +
            // 3 * 16 = 60 bytes after the radius. Storing the normals avoids computing them again,
            // which could round differently.
            out->I32(polygon->m_count);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                out->Field(polygon->m_vertices[i]);
                out->Field(polygon->m_normals[i]);
            }
        } break;
        case pvShape::e_chain: {
            const pvChainShape* chain = static_cast<const pvChainShape*>(shape);
            // The vertex count leads so that the reader can check it and allocate before the
            // vertices arrive; four vertices take 4 + 32 bytes, followed by 18 for the neighbours
            // and their flags.
            out->I32(chain->m_count);
            for (int32 i = 0; i < chain->m_count; ++i) {
                out->Field(chain->m_vertices[i]);
            }
            out->Field(chain->m_prevVertex);
            out->Field(chain->m_nextVertex);
            out->Bool(chain->m_hasPrevVertex);
            out->Bool(chain->m_hasNextVertex);
        } break;
        default:
            break;
    }
}

// The proxy data must stay at the end, since the reader has to create the fixture from the shape
// before it has anywhere to put boxes and ids.
static void SaveFixture(const pvFixture* f, pvSnapshotTags* tags, pvSnapshotWriter* out) {
    out->F32(f->m_density);
    out->F32(f->m_friction);
    out->F32(f->m_restitution);
    out->U16(f->m_filter.categoryBits);
    out->U16(f->m_filter.maskBits);
    // The group is signed. Passing it through uint16 keeps just its 16 bits, so -1 is stored as
    // 65535 and the reverse casts in Fixture() give -1 again.
    out->U16(static_cast<uint16>(f->m_filter.groupIndex));
    out->Bool(f->m_isSensor);
    out->U64(tags->FixtureTag(f));
    SaveShape(f->m_shape, out);

    // The boxes of every child (an inactive body keeps its last ones), then the live proxies' ids.
    int32 childCount = f->ChildCount();
    // Either 0 or the number of children. For a shape with three children, an active body writes 4
    // + 48 + 12 bytes here and an inactive one 4 + 48.
    out->I32(f->m_proxyCount);
    for (int32 i = 0; i < childCount; ++i) {
        BoxState(*out, const_cast<pvAABB&>(f->m_proxies[i].aabb));
    }
    for (int32 i = 0; i < f->m_proxyCount; ++i) {
        out->I32(f->m_proxies[i].proxyId);
    }
}

static void SaveManifold(const pvManifold& m, pvSnapshotWriter* out) {
    out->Field(m.localNormal);
    out->Field(m.localPoint);
    out->U8(static_cast<uint32>(m.type));
    out->U8(static_cast<uint32>(m.pointCount));
    // Slots beyond pointCount are not saved; on restore they keep the values of a newly
    // initialised manifold. The four id bytes are written one by one, so the result does not
    // depend on how the union is laid out in memory.
    for (int32 i = 0; i < m.pointCount; ++i) {
        const pvManifoldPoint& p = m.points[i];
        out->Field(p.localPoint);
        out->F32(p.normalImpulse);
        out->F32(p.tangentImpulse);
        out->U8(p.id.cf.indexA);
        out->U8(p.id.cf.indexB);
        out->U8(p.id.cf.typeA);
        out->U8(p.id.cf.typeB);
    }
}

};

// Numbers are handed out while writing: joints look up bodies, gears look up joints and contacts
// look up fixtures. An object that is not found gives -1, which the reader refuses as an index.
// The world itself is only read.
void pvSnapshotState::Save(const pvWorld* world, pvSnapshotTags* tags, pvSnapshotWriter* out) {
    pvSnapshotTags noTags;
    if (tags == nullptr) tags = &noTags;
    const pvContactManager& cm = world->m_contactManager;

    out->Field(world->m_gravity);
    // Only these two flags describe lasting state; other bits are masked off, and Restore rejects
    // a snapshot that contains them.
    out->U32(static_cast<uint32>(world->m_flags & (pvWorld::newFixtureFlag | pvWorld::clearForcesFlag)));
    out->Bool(world->m_allowSleep);
    out->Bool(world->m_warmStarting);
    out->Bool(world->m_continuousPhysics);
    out->Bool(world->m_subStepping);
    out->U8(static_cast<uint8>(world->m_solverOrder));
    out->Bool(world->m_stepComplete);
    out->F32(world->m_inv_dt0);
    out->U32(world->m_toiFilterChanges);
    out->U64(cm.m_contactsMade);
    // A filter is a program object and cannot be stored, so only its presence is noted. Restore
    // uses this to decide whether the new world keeps its default filter.
    out->Bool(cm.m_contactFilter != nullptr);

    // Bodies and their fixtures, oldest first.
    int32 bodyCount = 0;
    // Counted ahead because the index tables have a fixed capacity and the totals precede the
    // records in the stream.
    int32 fixtureCount = 0;
    for (const pvBody* b = world->m_bodyList; b; b = b->m_next) {
        ++bodyCount;
        for (const pvFixture* f = b->m_fixtureList; f; f = f->m_next) ++fixtureCount;
    }
    PointerTable<const pvBody> bodies(bodyCount);
    {
        // The list runs from newest to oldest, so filling from the back puts the oldest at 0. With
        // three bodies, the first one visited goes to slot 2.
        int32 i = bodyCount;
        for (const pvBody* b = world->m_bodyList; b; b = b->m_next) bodies[--i] = b;
    }

    PointerIndex bodyIndex(bodyCount);
    PointerIndex fixtureIndex(fixtureCount);
    out->U32(kBodiesMark);
    out->I32(bodyCount);
    out->I32(fixtureCount);
    // Runs on across bodies: if body 0 has two fixtures they are 0 and 1, and the first fixture of
    // body 1 is 2. The restore counts in the same way with m_fixturesRead, which is what makes the
    // fixture numbers in contacts valid.
    int32 fixtureNumber = 0;
    for (int32 i = 0; i < bodyCount; ++i) {
        const pvBody* b = bodies[i];
        bodyIndex.Add(b, i);
        out->U8(static_cast<uint32>(b->m_type));
        out->U16(b->m_flags);

        int32 count = 0;
        for (const pvFixture* f = b->m_fixtureList; f; f = f->m_next) ++count;
        // Needed for the same reversal as the bodies, but per body; the table is released at the
        // end of each pass of the loop.
        PointerTable<const pvFixture> fixtures(count);
        {
            int32 k = count;
            for (const pvFixture* f = b->m_fixtureList; f; f = f->m_next) fixtures[--k] = f;
        }
        out->I32(count);
        for (int32 k = 0; k < count; ++k) {
            fixtureIndex.Add(fixtures[k], fixtureNumber++);
            Records::SaveFixture(fixtures[k], tags, out);
        }

        // After the fixtures, whose creation in a restore changes the mass data.
        Records::BodyState(*out, const_cast<pvBody*>(b));
        out->U64(tags->BodyTag(b));
    }
    // Both indexes are complete now and must be sorted before the joints and contacts below search
    // them.
    bodyIndex.Sort();
    fixtureIndex.Sort();

    // Joints, oldest first; a gear joint is always newer than the joints it couples.
    int32 jointCount = 0;
    for (const pvJoint* j = world->m_jointList; j; j = j->m_next) ++jointCount;
    PointerTable<const pvJoint> joints(jointCount);
    {
        int32 i = jointCount;
        for (const pvJoint* j = world->m_jointList; j; j = j->m_next) joints[--i] = j;
    }
    PointerIndex jointIndex(jointCount);
    out->U32(kJointsMark);
    out->I32(jointCount);
    for (int32 i = 0; i < jointCount; ++i) {
        const pvJoint* j = joints[i];
        // This common part precedes the members of the kind because the reader needs the kind and
        // both bodies to create the joint at all.
        out->U8(static_cast<uint32>(j->m_type));
        out->I32(bodyIndex.Find(j->m_bodyA));
        out->I32(bodyIndex.Find(j->m_bodyB));
        out->Bool(j->m_collideConnected);
        out->Bool(j->m_islandFlag);
        out->I32(j->m_index);
        out->U64(tags->JointTag(j));
        if (j->m_type == e_gearJoint) {
            // The joints written so far are the older ones.
            const pvGearJoint* gear = static_cast<const pvGearJoint*>(j);
            // The entries added since the last gear are not yet in order, so the index is sorted
            // again. It does not contain the current joint, which means the numbers found are
            // below i, just what Joints() demands.
            jointIndex.Sort();
            out->I32(jointIndex.Find(gear->m_joint1));
            out->I32(jointIndex.Find(gear->m_joint2));
        }
        // Comes after the gear's two numbers, as the reader must create the joint before its
        // members can be filled in.
        SaveJointKind(j, out);
        jointIndex.Add(j, i);
    }

    // The tree's whole pool: node ids are proxy ids, and the free list decides the next ones.
    const pvBroadPhase& bp = cm.m_broadPhase;
    const pvDynamicTree& tree = bp.m_tree;
    out->U32(kTreeMark);
    out->I32(tree.m_nodeCapacity);
    out->I32(tree.m_root);
    out->I32(tree.m_nodeCount);
    out->I32(tree.m_freeList);
    out->I32(tree.m_insertionCount);
    for (int32 i = 0; i < tree.m_nodeCapacity; ++i) {
        // The user data pointer of a node is not written. Tree() sets it again from the proxy ids
        // stored with the fixtures.
        const pvTreeNode& node = tree.m_nodes[i];
        out->I32(node.height);
        // A negative height marks a free node, for which only the free-list link matters. The
        // reader makes the same test on the height it has just read to tell which of the two forms
        // follows.
        if (node.height < 0) {
            out->I32(node.next);
        } else {
            out->I32(node.parent);
            out->I32(node.child1);
            out->I32(node.child2);
            Records::BoxState(*out, const_cast<pvAABB&>(node.aabb));
        }
    }
    out->Bool(bp.m_symmetricQueries);
    out->I32(bp.m_moveCount);
    // Entries are copied as they stand, including null ones, so the restored buffer has the same
    // length and order.
    for (int32 i = 0; i < bp.m_moveCount; ++i) {
        out->I32(bp.m_moveBuffer[i]);
    }

    // Contacts, oldest first: every contact list (the world's, each body's, each body's touching
    // list) is newest first, so the lists follow from this order.
    int32 contactCount = 0;
    for (const pvContact* c = cm.m_contactList; c; c = c->m_next) ++contactCount;
    PointerTable<const pvContact> contacts(contactCount);
    {
        int32 i = contactCount;
        for (const pvContact* c = cm.m_contactList; c; c = c->m_next) contacts[--i] = c;
    }
    out->U32(kContactsMark);
    out->I32(contactCount);
    for (int32 i = 0; i < contactCount; ++i) {
        const pvContact* c = contacts[i];
        // Proxy ids are not stored with a contact; they follow from the fixture and its child
        // index. Both numbers come from fixtureIndex, which is filled in saving order.
        out->I32(fixtureIndex.Find(c->m_fixtureA));
        out->I32(c->m_indexA);
        out->I32(fixtureIndex.Find(c->m_fixtureB));
        out->I32(c->m_indexB);
        // All bits are written, unlike the world's flags, so a bit outside kContactFlags at this
        // point would make the snapshot fail to restore.
        out->U32(c->m_flags);
        Records::SaveManifold(c->m_manifold, out);
        out->I32(c->m_toiCount);
        out->F32(c->m_toi);
        out->F32(c->m_friction);
        out->F32(c->m_restitution);
        out->F32(c->m_tangentSpeed);
        out->U64(c->m_sequence);
    }

    out->U32(kEndMark);
}

// [SECTION] Restore

// What the restore of one world needs along the way; frees its tables at the end.
class pvSnapshotState::Restorer {
  public:
    // Owns neither the world nor the reader. Restore ends this object's scope before it deletes a
    // failed world.
    Restorer(pvWorld* world, pvSnapshotReader* in) : m_world(world), m_in(in) {}
    ~Restorer() {}

    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    bool Bodies();
    bool Joints();
    bool Tree();
    bool Contacts();
    // Leftover bytes make this return false without marking the reader as failed. Restore relies
    // on that to tell this case apart and supply its message.
    bool End() { return ExpectMark(kEndMark, "no end mark after the contacts") && m_in->Remaining() == 0; }

    /// Hands the tags back to the program's hook, oldest object first.
    void RestoreTags(pvSnapshotTags* tags);

  private:
    // Also returns false if the reader had failed earlier, so a section never starts on a broken
    // stream.
    bool ExpectMark(uint32 mark, const char* what) {
        if (m_in->U32() != mark) m_in->Fail(what);
        return !m_in->Failed();
    }

    bool ReadShape(pvShape** shape, pvCircleShape* circle, pvEdgeShape* edge, pvPolygonShape* polygon,
                   pvChainShape* chain);
    bool Fixture(pvBody* body, int32 number);
    bool Manifold(pvManifold* m);

    pvWorld* m_world;
    pvSnapshotReader* m_in;

    // Position in a table is the saved number of the object. The tables hold plain pointers, and
    // the objects themselves belong to the world.
    PointerTable<pvBody> m_bodies;
    PointerTable<pvFixture> m_fixtures;
    PointerTable<pvJoint> m_joints;
    TagTable m_bodyTags;
    TagTable m_fixtureTags;
    TagTable m_jointTags;
    int32 m_bodyCount = 0;
    int32 m_fixtureCount = 0;  ///< fixtures in the snapshot
    // The number of the next fixture to read, counted over all bodies; it must never pass
    // m_fixtureCount, the size of the tables.
    int32 m_fixturesRead = 0;
    int32 m_jointCount = 0;
};

// Fills whichever of the four caller-owned shapes the stream names and points *shape at it. On
// false, *shape may be unset or its contents incomplete, so the caller must not use it.
bool pvSnapshotState::Restorer::ReadShape(pvShape** shape, pvCircleShape* circle, pvEdgeShape* edge, pvPolygonShape* polygon,
                         pvChainShape* chain) {
    uint32 type = m_in->U8();
    // Held back until the switch is done, since it is not known before then which object receives
    // it.
    float32 radius = m_in->F32();
    switch (type) {
        case pvShape::e_circle:
            m_in->Field(circle->m_p);
            *shape = circle;
            break;
        case pvShape::e_edge:
            m_in->Field(edge->m_vertex1);
            m_in->Field(edge->m_vertex2);
            m_in->Field(edge->m_vertex0);
            m_in->Field(edge->m_vertex3);
            edge->m_hasVertex0 = m_in->Bool();
            edge->m_hasVertex3 = m_in->Bool();
            *shape = edge;
            break;
        case pvShape::e_polygon: {
            m_in->Field(polygon->m_centroid);
            // The range test has to precede the loop because the vertices go into a fixed array in
            // the shape: 0 and 9 are both refused, 8 is the last count accepted.
            int32 count = m_in->I32();
            if (count < 1 || count > pv_maxPolygonVertices) {
                m_in->Fail("a polygon with a vertex count outside 1..8");
                return false;
            }
            polygon->m_count = count;
            for (int32 i = 0; i < count; ++i) {
                m_in->Field(polygon->m_vertices[i]);
                m_in->Field(polygon->m_normals[i]);
            }
            *shape = polygon;
        } break;
        case pvShape::e_chain: {
            // Checked against the bytes left before anything is allocated: 100 vertices need at
            // least 800 more bytes, so a corrupted count cannot cause a huge allocation.
            int32 count = m_in->Count(kVertexBytes, "a chain with more vertices than the snapshot holds");
            if (m_in->Failed()) return false;
            chain->Clear();
            if (count > 0) {
                chain->m_vertices = static_cast<pvVec2*>(pvAlloc(count * static_cast<int32>(sizeof(pvVec2))));
                chain->m_count = count;
                for (int32 i = 0; i < count; ++i) {
                    m_in->Field(chain->m_vertices[i]);
                }
            }
            m_in->Field(chain->m_prevVertex);
            m_in->Field(chain->m_nextVertex);
            chain->m_hasPrevVertex = m_in->Bool();
            chain->m_hasNextVertex = m_in->Bool();
            *shape = chain;
        } break;
        default:
            m_in->Fail("an unknown shape kind");
            return false;
    }
    (*shape)->m_radius = radius;
    return !m_in->Failed();
}

// Reads one fixture record, creates the fixture on body and stores it as number. Bodies()
// guarantees that number lies within the tables. The body must still be inactive, so that creation
// makes no proxies of its own.
bool pvSnapshotState::Restorer::Fixture(pvBody* body, int32 number) {
    float32 density = m_in->F32();
    float32 friction = m_in->F32();
    float32 restitution = m_in->F32();
    pvFilter filter;
    filter.categoryBits = static_cast<uint16>(m_in->U16());
    filter.maskBits = static_cast<uint16>(m_in->U16());
    filter.groupIndex = static_cast<int16>(static_cast<uint16>(m_in->U16()));
    bool sensor = m_in->Bool();
    m_fixtureTags[number] = m_in->U64();

    // All four kinds exist for the length of this call and just one is used. They vanish on
    // return, so the fixture depends on CreateFixture taking a copy of the shape.
    pvCircleShape circle;
    pvEdgeShape edge;
    pvPolygonShape polygon;
    pvChainShape chain;
    pvShape* shape = nullptr;
    if (m_in->Failed() || !ReadShape(&shape, &circle, &edge, &polygon, &chain)) return false;

    // The body's mass is overwritten with the saved one afterwards.
    pvFixtureDef fd;
    fd.shape = shape;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    fd.isSensor = sensor;
    fd.filter = filter;
    pvFixture* f = body->CreateFixture(&fd);
    if (f == nullptr) {
        m_in->Fail("a fixture the engine refuses");
        return false;
    }
    m_fixtures[number] = f;
    // Assigned again after creation so that the saved values stand, whatever CreateFixture made of
    // the definition.
    f->m_density = density;
    f->m_friction = friction;
    f->m_restitution = restitution;

    int32 childCount = f->ChildCount();
    int32 proxyCount = m_in->I32();
    // Anything between none and all is refused. This also bounds the id loop further down, which
    // would otherwise write past the fixture's proxy array.
    if (proxyCount != 0 && proxyCount != childCount) {
        m_in->Fail("a fixture whose proxies are not one per shape child");
        return false;
    }
    // Each entry is made complete here, with a null id until a saved one replaces it, so a fixture
    // on an inactive body keeps its boxes and has no proxy.
    for (int32 i = 0; i < childCount; ++i) {
        pvFixtureProxy* proxy = f->m_proxies + i;
        Records::BoxState(*m_in, proxy->aabb);
        proxy->fixture = f;
        proxy->childIndex = i;
        proxy->proxyId = pvBroadPhase::e_nullProxy;
    }
    // The ids are checked against the tree once it is read.
    for (int32 i = 0; i < proxyCount; ++i) {
        f->m_proxies[i].proxyId = m_in->I32();
    }
    f->m_proxyCount = proxyCount;
    return !m_in->Failed();
}

bool pvSnapshotState::Restorer::Bodies() {
    if (!ExpectMark(kBodiesMark, "no body section")) return false;
    // Ten bodies need at least 1270 bytes after this point; a larger count than the data allows
    // fails before the tables are allocated. The fixture total is tested in the same way.
    int32 bodyCount = m_in->Count(kBodyBytes, "more bodies than the snapshot holds");
    int32 fixtureCount = m_in->Count(kFixtureBytes, "more fixtures than the snapshot holds");
    if (m_in->Failed()) return false;
    m_bodyCount = bodyCount;
    m_fixtureCount = fixtureCount;
    m_bodies.Allocate(bodyCount);
    m_bodyTags.Allocate(bodyCount);
    m_fixtures.Allocate(fixtureCount);
    m_fixtureTags.Allocate(fixtureCount);

    for (int32 i = 0; i < bodyCount; ++i) {
        uint32 type = m_in->U8();
        uint32 flags = m_in->U16();
        // Tested before the values are judged, so that data which ran out is not reported as an
        // unknown type.
        if (m_in->Failed()) return false;
        if (type > pv_dynamicBody) {
            m_in->Fail("an unknown body type");
            return false;
        }
        if ((flags & ~kBodyFlags) != 0) {
            m_in->Fail("unknown body flags");
            return false;
        }

        // Made inactive, so that its fixtures get no proxies: the tree is read whole later.
        pvBodyDef bd;
        // The definition carries just what creation depends on. Position, velocity, mass and
        // damping are left at their defaults because BodyState overwrites them below.
        bd.type = static_cast<pvBodyType>(type);
        bd.active = false;
        pvBody* b = m_world->CreateBody(&bd);
        m_bodies[i] = b;

        int32 count = m_in->Count(kFixtureBytes, "more fixtures than the snapshot holds");
        if (m_in->Failed()) return false;
        // Keeps Fixture() from writing past the tables. If the snapshot announced five fixtures
        // and three are read, a body claiming three more is refused, as only two are left.
        if (count > m_fixtureCount - m_fixturesRead) {
            m_in->Fail("more fixtures on the bodies than the snapshot counts");
            return false;
        }
        for (int32 k = 0; k < count; ++k) {
            if (!Fixture(b, m_fixturesRead)) return false;
            ++m_fixturesRead;
        }

        // A body takes part exactly when its fixtures have their proxies.
        bool active = (flags & pvBody::activeFlag) != 0;
        for (pvFixture* f = b->m_fixtureList; f; f = f->m_next) {
            if (f->m_proxyCount != (active ? f->ChildCount() : 0)) {
                m_in->Fail("a fixture with proxies on an inactive body, or none on an active one");
                return false;
            }
        }

        // Set directly and only now: while the fixtures were being created the body had to count
        // as inactive, and the proxies it needs as an active one are already recorded in them.
        b->m_flags = static_cast<uint16>(flags);
        Records::BodyState(*m_in, b);
        m_bodyTags[i] = m_in->U64();
        if (m_in->Failed()) return false;

        // A sweep starts before the end of the step (the continuous pass divides by 1 - alpha0).
        if (!(b->m_sweep.alpha0 >= 0.0f && b->m_sweep.alpha0 < 1.0f)) {
            m_in->Fail("a body sweep that starts outside the step");
            return false;
        }
        if (!Records::IsFinite(b)) {
            m_in->Fail("a body with an undefined or infinite position, angle or velocity");
            return false;
        }
    }
    // Too many fixtures were caught in the loop; this catches too few, which would leave null
    // entries in m_fixtures for the tree and contacts to trip over.
    if (m_fixturesRead != m_fixtureCount) {
        m_in->Fail("fewer fixtures on the bodies than the snapshot counts");
        return false;
    }
    return true;
}

namespace {

// One definition record of each kind; the restore fills the one it needs.
struct JointDefs {
    pvRevoluteJointDef revolute;
    pvPrismaticJointDef prismatic;
    pvDistanceJointDef distance;
    pvPulleyJointDef pulley;
    pvMouseJointDef mouse;
    pvGearJointDef gear;
    pvWheelJointDef wheel;
    pvWeldJointDef weld;
    pvFrictionJointDef friction;
    pvRopeJointDef rope;

    /// The record of a kind, or null for a value that is no kind.
    pvJointDef* For(uint32 type) {
        // The value comes straight from the stream. An unknown one gives null, and Joints() turns
        // that into a failure before a definition is used.
        switch (type) {
            case e_revoluteJoint: return &revolute;
            case e_prismaticJoint: return &prismatic;
            case e_distanceJoint: return &distance;
            case e_pulleyJoint: return &pulley;
            case e_mouseJoint: return &mouse;
            case e_gearJoint: return &gear;
            case e_wheelJoint: return &wheel;
            case e_weldJoint: return &weld;
            case e_frictionJoint: return &friction;
            case e_ropeJoint: return &rope;
            default: return nullptr;
        }
    }
};

}  // namespace

// Needs the body table filled. Each joint is created from a minimal definition, then its members
// are replaced by the saved ones, so values that creation derives from the default definition do
// not remain.
bool pvSnapshotState::Restorer::Joints() {
    if (!ExpectMark(kJointsMark, "no joint section")) return false;
    int32 jointCount = m_in->Count(kJointBytes, "more joints than the snapshot holds");
    if (m_in->Failed()) return false;
    m_joints.Allocate(jointCount);
    m_jointTags.Allocate(jointCount);

    for (int32 i = 0; i < jointCount; ++i) {
        uint32 type = m_in->U8();
        int32 indexA = m_in->Index(m_bodyCount, "a joint on a body that does not exist");
        int32 indexB = m_in->Index(m_bodyCount, "a joint on a body that does not exist");
        bool collideConnected = m_in->Bool();
        bool islandFlag = m_in->Bool();
        int32 index = m_in->I32();
        m_jointTags[i] = m_in->U64();
        if (m_in->Failed()) return false;

        // Built afresh for every joint, so nothing set for one joint reaches the next.
        JointDefs defs;
        pvJointDef* def = defs.For(type);
        if (def == nullptr) {
            m_in->Fail("an unknown joint kind");
            return false;
        }
        def->bodyA = m_bodies[indexA];
        def->bodyB = m_bodies[indexB];
        def->collideConnected = collideConnected;
        if (type == e_gearJoint) {
            // Only older joints can be coupled.
            int32 joint1 = m_in->Index(i, "a gear joint over a joint that does not precede it");
            // For joint number 3 the accepted numbers are 0, 1 and 2, whose table entries are
            // already filled; a joint can therefore refer neither to itself nor to a later one.
            int32 joint2 = m_in->Index(i, "a gear joint over a joint that does not precede it");
            if (m_in->Failed()) return false;
            defs.gear.joint1 = m_joints[joint1];
            defs.gear.joint2 = m_joints[joint2];
        }

        // Through the world's factory, so the joint is linked as usual; no contact exists yet
        // for it to flag.
        pvJoint* j = m_world->CreateJoint(def);
        if (j == nullptr) {
            m_in->Fail("a joint the engine refuses");
            return false;
        }
        m_joints[i] = j;
        m_jointCount = i + 1;
        // A gear takes its bodies from the joints it couples, so the created joint is compared
        // with the saved body numbers. A mismatch means the record contradicts itself.
        if (j->m_bodyA != m_bodies[indexA] || j->m_bodyB != m_bodies[indexB]) {
            m_in->Fail("a gear joint whose bodies are not those of the joints it couples");
            return false;
        }
        // Must follow creation, which would otherwise overwrite the saved impulses and cached
        // values with initial ones.
        RestoreJointKind(j, m_in);
        j->m_collideConnected = collideConnected;
        j->m_islandFlag = islandFlag;
        j->m_index = index;
        if (m_in->Failed()) return false;
    }
    return true;
}

// Replaces the empty tree's pool by the saved one, then ties fixtures and leaves together and
// rebuilds the move buffer. It needs every fixture with its proxy ids, so it runs after Bodies().
bool pvSnapshotState::Restorer::Tree() {
    if (!ExpectMark(kTreeMark, "no broad-phase section")) return false;
    pvBroadPhase& bp = m_world->m_contactManager.m_broadPhase;
    pvDynamicTree& tree = bp.m_tree;

    int32 capacity = m_in->Count(kNodeBytes, "more tree nodes than the snapshot holds");
    int32 root = m_in->I32();
    int32 nodeCount = m_in->I32();
    int32 freeList = m_in->I32();
    int32 insertionCount = m_in->I32();
    if (m_in->Failed()) return false;
    if (capacity < 1) {
        // The pool grows by doubling: it is never empty.
        m_in->Fail("a tree without a node pool");
        return false;
    }

    // The capacity was checked against the data left, so the loop is bounded even if a read fails
    // partway through it.
    pvTreeNode* nodes = static_cast<pvTreeNode*>(pvAlloc(capacity * static_cast<int32>(sizeof(pvTreeNode))));
    for (int32 i = 0; i < capacity; ++i) {
        pvTreeNode& node = nodes[i];
        // Null means that no fixture has claimed this node yet; the claiming loop below depends on
        // it.
        node.userData = nullptr;
        node.height = m_in->I32();
        if (node.height < 0) {
            node.next = m_in->I32();
            // The fields a free node does not store get fixed values, so no uninitialised memory
            // stays in the pool.
            node.child1 = pv_nullNode;
            node.child2 = pv_nullNode;
            node.aabb.lowerBound.SetZero();
            node.aabb.upperBound.SetZero();
        } else {
            node.parent = m_in->I32();
            node.child1 = m_in->I32();
            node.child2 = m_in->I32();
            Records::BoxState(*m_in, node.aabb);
        }
    }

    // The tree owns the pool from here on, whatever follows.
    pvFree(tree.m_nodes);
    tree.m_nodes = nodes;
    tree.m_nodeCapacity = capacity;
    tree.m_nodeCount = nodeCount;
    tree.m_root = root;
    tree.m_freeList = freeList;
    tree.m_insertionCount = insertionCount;
    // Failed reads in the node loop are acted on only now. Returning sooner would have lost the
    // new block, which at this point is released along with the world.
    if (m_in->Failed()) return false;
    // The links come from the stream and must not be followed until this has passed; a cycle or an
    // index out of range could trap or derail any walk of the tree.
    if (!tree.CheckStructure()) {
        m_in->Fail("a broad-phase tree whose links, heights or free list do not hold together");
        return false;
    }

    // Each live proxy of a fixture is one leaf, and each leaf one proxy.
    int32 leaves = 0;
    // Height 0 marks a leaf; free nodes are negative and inner nodes positive.
    for (int32 i = 0; i < capacity; ++i) {
        if (nodes[i].height == 0) ++leaves;
    }
    int32 claimed = 0;
    for (int32 k = 0; k < m_fixtureCount; ++k) {
        pvFixture* f = m_fixtures[k];
        for (int32 i = 0; i < f->m_proxyCount; ++i) {
            pvFixtureProxy* proxy = f->m_proxies + i;
            int32 id = proxy->proxyId;
            // The range is tested first because the other tests index the pool with the id. A
            // second proxy with the same id finds the user data already set and is refused.
            if (id < 0 || id >= capacity || nodes[id].height != 0 || nodes[id].userData != nullptr) {
                m_in->Fail("a fixture proxy that is not a leaf of its own in the tree");
                return false;
            }
            nodes[id].userData = proxy;
            ++claimed;
        }
    }
    // No leaf can be claimed twice, so equal totals mean that each leaf has exactly one proxy.
    // With five leaves and four claims, one leaf would have no fixture behind it.
    if (claimed != leaves) {
        m_in->Fail("a tree leaf that belongs to no fixture");
        return false;
    }
    bp.m_proxyCount = leaves;

    // The move buffer as it was, holes included, and its membership flags.
    bp.m_symmetricQueries = m_in->Bool();
    int32 moveCount = m_in->Count(kMoveBytes, "a move buffer longer than the snapshot holds");
    if (m_in->Failed()) return false;
    // The flags are indexed by proxy id, so there must be at least one per node. An array that is
    // already larger keeps its size.
    int32 movedCapacity = pvMax(capacity, bp.m_movedCapacity);
    uint8* moved = static_cast<uint8*>(pvAlloc(movedCapacity));
    std::memset(moved, 0, static_cast<size_t>(movedCapacity));
    pvFree(bp.m_moved);
    bp.m_moved = moved;
    bp.m_movedCapacity = movedCapacity;
    // The old contents are not copied, since the loop below refills the buffer from the start.
    if (moveCount > bp.m_moveCapacity) {
        pvFree(bp.m_moveBuffer);
        bp.m_moveBuffer = static_cast<int32*>(pvAlloc(moveCount * static_cast<int32>(sizeof(int32))));
        bp.m_moveCapacity = moveCount;
    }
    bp.m_moveCount = 0;
    for (int32 i = 0; i < moveCount; ++i) {
        int32 id = m_in->I32();
        if (m_in->Failed()) return false;
        if (id != pvBroadPhase::e_nullProxy) {
            // The flag array doubles as the duplicate test: for the entries 4, null, 7, 4 the last
            // one finds flag 4 already set and fails. Null entries skip the test, so there may be
            // several.
            if (id < 0 || id >= capacity || nodes[id].height != 0 || moved[id] != 0) {
                m_in->Fail("a move buffer entry that is no proxy, or a proxy in it twice");
                return false;
            }
            moved[id] = 1;
        }
        bp.m_moveBuffer[bp.m_moveCount++] = id;
    }
    return true;
}

// Fills the fields in the order SaveManifold wrote them. On false the manifold may be half filled
// and is dropped by Contacts().
bool pvSnapshotState::Restorer::Manifold(pvManifold* m) {
    m_in->Field(m->localNormal);
    m_in->Field(m->localPoint);
    uint32 type = m_in->U8();
    uint32 pointCount = m_in->U8();
    if (m_in->Failed()) return false;
    // Both values are unsigned, so one comparison covers each range. It must come before the loop,
    // as the point count decides how far into the fixed array it writes.
    if (type > pvManifold::e_faceB || pointCount > static_cast<uint32>(pv_maxManifoldPoints)) {
        m_in->Fail("a contact manifold of an unknown type or with too many points");
        return false;
    }
    m->type = static_cast<pvManifold::Type>(type);
    m->pointCount = static_cast<int32>(pointCount);
    for (int32 i = 0; i < m->pointCount; ++i) {
        pvManifoldPoint& p = m->points[i];
        m_in->Field(p.localPoint);
        p.normalImpulse = m_in->F32();
        p.tangentImpulse = m_in->F32();
        p.id.cf.indexA = static_cast<uint8>(m_in->U8());
        p.id.cf.indexB = static_cast<uint8>(m_in->U8());
        p.id.cf.typeA = static_cast<uint8>(m_in->U8());
        p.id.cf.typeB = static_cast<uint8>(m_in->U8());
        // The solver only ever accumulates pushing normal impulses.
        if (!(p.normalImpulse >= 0.0f)) {
            m_in->Fail("a contact point with a pulling or undefined normal impulse");
            return false;
        }
    }
    return !m_in->Failed();
}

// Runs last, as it needs fixtures whose proxies Tree() has matched to leaves. Each record is read
// in full and checked before a contact is created, so most refusals leave nothing to undo.
bool pvSnapshotState::Restorer::Contacts() {
    if (!ExpectMark(kContactsMark, "no contact section")) return false;
    pvContactManager& cm = m_world->m_contactManager;
    int32 contactCount = m_in->Count(kContactBytes, "more contacts than the snapshot holds");
    if (m_in->Failed()) return false;

    // Lets the first contact have sequence 0; compared with the initial 0 in lastSequence it would
    // look out of order.
    bool haveSequence = false;
    std::uint64_t lastSequence = 0;
    for (int32 i = 0; i < contactCount; ++i) {
        int32 numberA = m_in->Index(m_fixtureCount, "a contact on a fixture that does not exist");
        int32 indexA = m_in->I32();
        int32 numberB = m_in->Index(m_fixtureCount, "a contact on a fixture that does not exist");
        int32 indexB = m_in->I32();
        uint32 flags = m_in->U32();
        // Value-initialised so that the points the snapshot leaves out do not hold random memory
        // when the manifold is copied into the contact.
        pvManifold manifold = pvManifold();
        if (m_in->Failed() || !Manifold(&manifold)) return false;
        int32 toiCount = m_in->I32();
        float32 toi = m_in->F32();
        float32 friction = m_in->F32();
        float32 restitution = m_in->F32();
        float32 tangentSpeed = m_in->F32();
        std::uint64_t sequence = m_in->U64();
        if (m_in->Failed()) return false;

        // Both numbers were checked by Index, and the failure test above has passed, so the table
        // entries exist. The child indices are still unchecked here.
        pvFixture* fixtureA = m_fixtures[numberA];
        pvFixture* fixtureB = m_fixtures[numberB];
        // Contacts join live proxies (so both bodies take part) of two bodies, one of them dynamic.
        if (indexA < 0 || indexA >= fixtureA->m_proxyCount || indexB < 0 || indexB >= fixtureB->m_proxyCount) {
            m_in->Fail("a contact on a shape child without a proxy");
            return false;
        }
        pvBody* bodyA = fixtureA->m_body;
        pvBody* bodyB = fixtureB->m_body;
        if (bodyA == bodyB || (bodyA->m_type != pv_dynamicBody && bodyB->m_type != pv_dynamicBody)) {
            m_in->Fail("a contact between fixtures of one body, or between two bodies that cannot collide");
            return false;
        }
        if ((flags & ~kContactFlags) != 0) {
            m_in->Fail("unknown contact flags");
            return false;
        }
        // Contacts are made in order, and the count of contacts made is past the newest.
        if ((haveSequence && sequence <= lastSequence) || sequence >= cm.m_contactsMade) {
            m_in->Fail("contacts out of their creation order");
            return false;
        }
        haveSequence = true;
        lastSequence = sequence;

        int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        std::uint64_t key = pvProxyPairSet::Key(proxyIdA, proxyIdB);
        // Looked up before creation, so that a repeated pair is refused with no contact to
        // destroy.
        if (cm.m_pairSet->Contains(key)) {
            m_in->Fail("two contacts on one pair of shape children");
            return false;
        }

        // The kind keeps its own fixture order; the saved one must be it.
        pvContact* c = pvContact::Create(fixtureA, indexA, fixtureB, indexB, cm.m_allocator);
        if (c == nullptr) {
            m_in->Fail("a contact between shapes that never touch");
            return false;
        }
        // Create may exchange the two fixtures to suit the shape kinds. The saved child indices,
        // flags and manifold belong to the saved order, so a contact that came out the other way
        // round cannot take them.
        if (c->m_fixtureA != fixtureA || c->m_indexA != indexA || c->m_indexB != indexB) {
            // Not linked into any list yet, so deleting the world would not find this contact; it
            // has to be destroyed here.
            pvContact::Destroy(c, cm.m_allocator);
            m_in->Fail("a contact whose fixtures are not in the order of its kind");
            return false;
        }
        // Done once the contact is accepted, so the set holds only pairs that have a contact.
        cm.m_pairSet->Insert(key);

        // From here on the saved values replace those Create worked out, among them friction and
        // restitution, which need not match what the fixtures would give now.
        c->m_flags = flags;
        c->m_proxyIdA = proxyIdA;
        c->m_proxyIdB = proxyIdB;
        c->m_manifold = manifold;
        c->m_toiCount = toiCount;
        c->m_toi = toi;
        c->m_friction = friction;
        c->m_restitution = restitution;
        c->m_tangentSpeed = tangentSpeed;
        c->m_sequence = sequence;

        // Contacts arrive oldest first, so the newest is linked last and ends up at the head of
        // the lists, as in the saved world.
        cm.LinkContact(c, bodyA, bodyB);
        ++cm.m_contactCount;

        // The touching lists hold the touching contacts newest first, as the contact lists do.
        if (c->m_flags & pvContact::touchingFlag) {
            // Depends on the saved flags being in place, as they alone decide whether the contact
            // joins the touching lists.
            c->LinkTouching();
        }
    }
    return true;
}

// Must run only after a restore that succeeded, when the tables are complete and the world is
// consistent, because the hooks receive real objects and may inspect them.
void pvSnapshotState::Restorer::RestoreTags(pvSnapshotTags* tags) {
    int32 fixtureNumber = 0;
    for (int32 i = 0; i < m_bodyCount; ++i) {
        pvBody* b = m_bodies[i];
        // The hook runs before the body's fixture count is read, and the tables hold plain
        // pointers, so hooks must not add or destroy bodies, fixtures or joints.
        b->m_userData = tags->RestoreBody(b, m_bodyTags[i]);
        // The body's fixtures are numbered oldest first, its list is newest first.
        int32 count = b->m_fixtureCount;
        for (int32 k = 0; k < count; ++k) {
            pvFixture* f = m_fixtures[fixtureNumber + k];
            f->m_userData = tags->RestoreFixture(f, m_fixtureTags[fixtureNumber + k]);
        }
        // Moves on to the next body's first fixture: after bodies with two and three fixtures the
        // third body starts at 5.
        fixtureNumber += count;
    }
    for (int32 i = 0; i < m_jointCount; ++i) {
        pvJoint* j = m_joints[i];
        j->m_userData = tags->RestoreJoint(j, m_jointTags[i]);
    }
}

// Reads the settings into locals first, so that a bad header is refused before a world exists. The
// reads follow the order of the writes in Save. On success the caller owns the world; on failure
// the result is null and the reader holds the reason.
pvWorld* pvSnapshotState::Restore(pvSnapshotReader* in, pvSnapshotTags* tags) {
    pvVec2 gravity;
    in->Field(gravity);
    uint32 flags = in->U32();
    bool allowSleep = in->Bool();
    bool warmStarting = in->Bool();
    bool continuousPhysics = in->Bool();
    bool subStepping = in->Bool();
    uint32 solverOrder = in->U8();
    bool stepComplete = in->Bool();
    float32 inv_dt0 = in->F32();
    uint32 filterChanges = in->U32();
    std::uint64_t contactsMade = in->U64();
    bool filtered = in->Bool();
    if (in->Failed()) return nullptr;
    // Save masks the flags to these two bits, so any other bit shows that the data did not come
    // from it unchanged.
    if ((flags & ~static_cast<uint32>(pvWorld::newFixtureFlag | pvWorld::clearForcesFlag)) != 0) {
        in->Fail("unknown world flags");
        return nullptr;
    }
    if (solverOrder != pv_sequentialOrder && solverOrder != pv_coloredOrder) {
        in->Fail("unknown solver order");
        return nullptr;
    }
    // The inverse of a positive time step, or 0 before the first one; it scales the warm start.
    if (!(inv_dt0 >= 0.0f)) {
        in->Fail("a negative or undefined inverse time step");
        return nullptr;
    }

    pvWorld* world = new pvWorld(gravity);
    // Set ahead of the sections because Contacts() compares every sequence with it.
    world->m_contactManager.m_contactsMade = contactsMade;
    bool ok;
    {
        Restorer restorer(world, in);
        // The order is fixed by what each part looks up: joints need bodies, the tree needs
        // fixtures, contacts need proxies tied to leaves. The first part to return false stops the
        // chain.
        ok = restorer.Bodies() && restorer.Joints() && restorer.Tree() && restorer.Contacts() && restorer.End();
        if (ok && stepComplete == false) {
            // An unfinished continuous pass goes on without the island pass, which is what clears
            // the bodies' island flags; between two events no body keeps one.
            for (pvBody* b = world->m_bodyList; b; b = b->m_next) {
                // Only the saved flags can have set this bit, so finding it means the snapshot
                // describes a state the continuous pass could not carry on from.
                if (b->m_flags & pvBody::islandFlag) {
                    in->Fail("a body left in an island during an unfinished continuous pass");
                    ok = false;
                    break;
                }
            }
        }
        if (ok) {
            // Applied after everything is built, so that flags raised by creating the fixtures are
            // replaced by the saved ones.
            world->m_flags = static_cast<int32>(flags);
            world->m_allowSleep = allowSleep;
            world->m_warmStarting = warmStarting;
            world->m_continuousPhysics = continuousPhysics;
            world->m_subStepping = subStepping;
            world->m_solverOrder = static_cast<pvSolverOrder>(solverOrder);
            world->m_stepComplete = stepComplete;
            world->m_inv_dt0 = inv_dt0;
            world->m_toiFilterChanges = filterChanges;
            // A new world starts with the default filter; it is removed only if the saved world
            // had none.
            if (filtered == false) {
                world->m_contactManager.m_contactFilter = nullptr;
            }
            pvSnapshotTags noTags;
            restorer.RestoreTags(tags != nullptr ? tags : &noTags);
        }
    }
    if (!ok) {
        // The one case where a part returns false without a recorded reason is End() finding bytes
        // left over.
        if (!in->Failed()) in->Fail("data after the end mark");
        // The restorer is gone by now. Every object made so far belongs to the world and goes with
        // it, so the caller has nothing to clean up.
        delete world;
        return nullptr;
    }
    return world;
}
