// Snapshots of a running world: the complete simulation state of a pvWorld as bytes, in
// memory or in a file, and a new world rebuilt from them that continues bit for bit as the
// original would have. User data pointers cannot be saved; pvSnapshotTags carries them as
// integer tags.
#ifndef PV_SNAPSHOT_H
#define PV_SNAPSHOT_H

#include <cstdint>

#include "common/pvSettings.h"

class pvBody;
class pvFixture;
class pvJoint;
class pvWorld;

/// Turns the user data of bodies, fixtures and joints into integer tags when a world is saved,
/// and tags back into user data when a world is restored. The defaults save 0 and restore null.
class pvSnapshotTags {
  public:
    virtual ~pvSnapshotTags() {}

    /// The tag saved for a body.
    virtual std::uint64_t BodyTag(const pvBody* body) {
        (void)body;
        return 0;
    }
    /// The tag saved for a fixture.
    virtual std::uint64_t FixtureTag(const pvFixture* fixture) {
        (void)fixture;
        return 0;
    }
    /// The tag saved for a joint.
    virtual std::uint64_t JointTag(const pvJoint* joint) {
        (void)joint;
        return 0;
    }

    /// The user data of a restored body whose original was saved with tag. Called once the
    /// world is complete (oldest body first), so the program can also find its objects again.
    virtual void* RestoreBody(pvBody* body, std::uint64_t tag) {
        (void)body;
        (void)tag;
        return nullptr;
    }
    /// The user data of a restored fixture (after its body's, oldest fixture first).
    virtual void* RestoreFixture(pvFixture* fixture, std::uint64_t tag) {
        (void)fixture;
        (void)tag;
        return nullptr;
    }
    /// The user data of a restored joint (after every body and fixture, oldest joint first).
    virtual void* RestoreJoint(pvJoint* joint, std::uint64_t tag) {
        (void)joint;
        (void)tag;
        return nullptr;
    }
};

/// Why a snapshot could not be taken, written, read or restored: one line of text.
struct pvSnapshotError {
    pvSnapshotError() { message[0] = '\0'; }

    char message[160];  ///< empty when nothing failed
};

/// The saved state of a world: a byte buffer (from pvAlloc) that it owns.
///
/// A world restored from a snapshot and then stepped gives, bit for bit, what the original gives
/// from the moment it was saved, provided both are stepped with the same arguments, see the same
/// changes in the same order and have equivalent listeners and filters installed. Saved: bodies,
/// fixtures and shapes, joints with their impulses and states, contacts with their manifolds,
/// impulses, flags and list order, sleep timers, the broad-phase tree and move buffer, and the
/// step state (an unfinished sub-stepped continuous pass, the last inverse time step, cached
/// impacts). Not saved: user data (see pvSnapshotTags), the installed listeners, contact filter
/// and debug draw (a restored world has none, except the default filter if the original had a
/// filter) and the step timings. Failures return false or null with the reason in *error (which
/// may be null); the engine prints nothing.
class pvSnapshot {
  public:
    /// An empty snapshot.
    pvSnapshot();
    /// Frees the bytes.
    ~pvSnapshot();

    pvSnapshot(const pvSnapshot&) = delete;
    pvSnapshot& operator=(const pvSnapshot&) = delete;

    /// Saves the complete state of world, replacing the bytes held. Refused (false, snapshot left
    /// empty) while the world is locked inside a step.
    bool Save(const pvWorld* world, pvSnapshotTags* tags = nullptr, pvSnapshotError* error = nullptr);

    /// Builds a new world from the bytes held; the caller owns it (delete). Null, with nothing
    /// left behind, when the bytes are truncated, corrupted, of another format version or not a
    /// snapshot at all.
    pvWorld* Restore(pvSnapshotTags* tags = nullptr, pvSnapshotError* error = nullptr) const;

    /// Builds a new world from size bytes at data, as Restore does, without copying them.
    static pvWorld* RestoreFrom(const void* data, int32 size, pvSnapshotTags* tags = nullptr,
                                pvSnapshotError* error = nullptr);

    /// Writes the bytes to a file (replacing it); false if it cannot be written completely.
    bool WriteFile(const char* path, pvSnapshotError* error = nullptr) const;

    /// Replaces the bytes with a file's contents; false (snapshot left empty) if it cannot be
    /// read. The contents are checked by Restore.
    bool ReadFile(const char* path, pvSnapshotError* error = nullptr);

    /// Replaces the bytes with a copy of size bytes at data (nothing is checked until Restore).
    void SetData(const void* data, int32 size);

    /// The bytes held; null when empty.
    const void* GetData() const { return m_data; }
    /// The number of bytes held.
    int32 GetSize() const { return m_size; }

    /// Empties the snapshot.
    void Clear();

  private:
    uint8* m_data;
    int32 m_size;
};

#endif
