// internal: not part of the public API
// The payload of a world snapshot: how every part of a world's state is written and read
// back. pvSnapshot frames it (magic, version, size, checksum). The classes whose state this
// saves name pvSnapshotState as a friend.
//
// Payload layout (little-endian, floats as IEEE bits, every list oldest first so that rebuilding
// it by insertions at the head gives the original order):
//   world     gravity, flags, switches, step state, inverse previous time step, counters
//   "BODY"    bodies, each with its fixtures (material, filter, shape, proxy boxes and ids)
//   "JONT"    joints: kind, bodies, common flags, the kind's every member
//   "TREE"    the broad-phase tree's whole node pool, free list included; the move buffer
//   "CONT"    contacts: fixture children, flags, manifold with impulses, impact cache, order
//   "END."
#ifndef PV_SNAPSHOT_STATE_H
#define PV_SNAPSHOT_STATE_H

#include "common/pvSettings.h"

class pvJoint;
class pvSnapshotReader;
class pvSnapshotTags;
class pvSnapshotWriter;
class pvWorld;

struct pvSnapshotState {
    /// Writes the payload of a world that is not locked.
    static void Save(const pvWorld* world, pvSnapshotTags* tags, pvSnapshotWriter* out);

    /// Builds a new world from a payload; null (with the reason recorded in the reader, and
    /// nothing left allocated) when the payload does not describe a world this engine can hold.
    static pvWorld* Restore(pvSnapshotReader* in, pvSnapshotTags* tags);

    /// Writes the members of a joint's kind (everything but the common head and the links).
    static void SaveJointKind(const pvJoint* joint, pvSnapshotWriter* out);

    /// Reads them back into a joint of the same kind.
    static void RestoreJointKind(pvJoint* joint, pvSnapshotReader* in);

  private:
    // Defined in the sources; nested so that they share this struct's friendships.
    struct Records;
    class Restorer;
    struct JointFields;
};

#endif
