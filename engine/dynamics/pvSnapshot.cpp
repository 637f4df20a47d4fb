// The framing of a world snapshot and its files. A snapshot is a 32-byte header followed by
// the payload of pvSnapshotState:
//   offset  0  8 bytes  magic 89 'P' 'V' 'S' 'N' 'A' 'P' 0A (the high first byte and the line
//                       feed show a transfer that treated the bytes as text)
//   offset  8  uint32   format version (1)
//   offset 12  uint32   engine version that wrote it: major << 16 | minor << 8 | revision
//   offset 16  uint64   payload size in bytes
//   offset 24  uint64   FNV-1a (64 bits) of bytes 0..23 and of the payload
// all little-endian. The checksum changes with any single changed byte, since every step of
// FNV-1a maps its state one to one.
#include "dynamics/pvSnapshot.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dynamics/pvSnapshotState.h"
#include "dynamics/pvSnapshotStream.h"
#include "dynamics/pvWorld.h"

namespace {

// Kept as single bytes, so Save can write it and RestoreFrom can compare it with memcmp whatever
// the byte order of the machine.
const uint8 kMagic[8] = {0x89, 'P', 'V', 'S', 'N', 'A', 'P', 0x0A};
const uint32 kFormatVersion = 1;
const int32 kHeaderSize = 32;
const int32 kChecksumOffset = 24;

// Takes the running hash instead of starting one, so that ranges that do not touch can be chained:
// the result for bytes 0..23 is passed in again for the payload. A size of 0 returns hash
// unchanged.
std::uint64_t Fnv1a(std::uint64_t hash, const uint8* data, int32 size) {
    for (int32 i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Save and RestoreFrom must both start from this value, or no stored checksum would match.
const std::uint64_t kFnvBasis = 14695981039346656037ull;

// Puts the value together byte by byte, lowest first, so p needs no alignment and the host's byte
// order does not matter: 01 02 followed by six zeros gives 0x0201.
std::uint64_t ReadU64(const uint8* p) {
    std::uint64_t v = 0;
    for (int32 i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

uint32 ReadU32(const uint8* p) {
    uint32 v = 0;
    for (int32 i = 0; i < 4; ++i) v |= static_cast<uint32>(p[i]) << (8 * i);
    return v;
}

// A null error means the caller wants no text. vsnprintf cuts a message that is too long, such as
// one holding a long path, to the size of the array and still terminates it.
void Report(pvSnapshotError* error, const char* format, ...) {
    if (error == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error->message, sizeof(error->message), format, args);
    va_end(args);
}

// Empties the message, so that text from an earlier failed call is not taken for the result of
// this one.
void Succeed(pvSnapshotError* error) {
    if (error != nullptr) error->message[0] = '\0';
}

}  // namespace

pvSnapshot::pvSnapshot() : m_data(nullptr), m_size(0) {}

pvSnapshot::~pvSnapshot() { Clear(); }

// Save, ReadFile and SetData call this first, so the previous snapshot is gone even when they
// fail.
void pvSnapshot::Clear() {
    pvFree(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool pvSnapshot::Save(const pvWorld* world, pvSnapshotTags* tags, pvSnapshotError* error) {
    Clear();
    if (world == nullptr) {
        Report(error, "snapshot: no world to save");
        return false;
    }
    if (world->IsLocked()) {
        Report(error, "snapshot: the world is inside a step; save it after Step returns");
        return false;
    }

    pvSnapshotWriter out;
    for (int32 i = 0; i < 8; ++i) out.U8(kMagic[i]);
    out.U32(kFormatVersion);
    // Engine 1.2.3 would be stored as 0x00010203. RestoreFrom does not look at this field; only
    // the format version decides whether a snapshot can be read.
    out.U32(static_cast<uint32>(pv_version.major << 16 | pv_version.minor << 8 | pv_version.revision));
    // This and the checksum are placeholders that hold their places in the header until the
    // payload has been written.
    out.U64(0);  // payload size
    out.U64(0);  // checksum
    pvSnapshotState::Save(world, tags, &out);
    // Must come before the size is used and the header is patched, as the output is incomplete
    // after an overflow.
    if (out.Overflowed()) {
        Report(error, "snapshot: the world is too large for a snapshot (more than 2 GiB)");
        return false;
    }

    const int32 payloadSize = out.GetSize() - kHeaderSize;
    // The size goes in before hashing, because bytes 16..23 lie inside the hashed part of the
    // header. An output of 132 bytes has a payload of 100.
    out.PatchU64(16, static_cast<std::uint64_t>(payloadSize));
    std::uint64_t checksum = Fnv1a(kFnvBasis, out.GetData(), kChecksumOffset);
    checksum = Fnv1a(checksum, out.GetData() + kHeaderSize, payloadSize);
    out.PatchU64(kChecksumOffset, checksum);

    m_data = out.Release(&m_size);
    Succeed(error);
    return true;
}

pvWorld* pvSnapshot::Restore(pvSnapshotTags* tags, pvSnapshotError* error) const {
    return RestoreFrom(m_data, m_size, tags, error);
}

// Each check relies on those before it: the header is read only once 32 bytes are known to exist,
// and the payload is hashed only once its size agrees with the data.
pvWorld* pvSnapshot::RestoreFrom(const void* data, int32 size, pvSnapshotTags* tags, pvSnapshotError* error) {
    const uint8* bytes = static_cast<const uint8*>(data);
    if (bytes == nullptr || size <= 0) {
        Report(error, "snapshot: empty");
        return nullptr;
    }

    // The magic first, so that any other file is named as such, even a short one.
    int32 magicBytes = size < 8 ? size : 8;
    // Compares only the bytes present: a 3-byte input that matches so far passes here and is
    // reported as truncated below.
    if (std::memcmp(bytes, kMagic, static_cast<size_t>(magicBytes)) != 0) {
        Report(error, "snapshot: not a Pivex world snapshot");
        return nullptr;
    }
    if (size < kHeaderSize) {
        Report(error, "snapshot: truncated (%d bytes, shorter than the %d-byte header)", size, kHeaderSize);
        return nullptr;
    }

    uint32 version = ReadU32(bytes + 8);
    if (version != kFormatVersion) {
        Report(error, "snapshot: format version %u is not supported (this engine reads version %u)", version,
               kFormatVersion);
        return nullptr;
    }

    std::uint64_t payloadSize = ReadU64(bytes + 16);
    // Cannot be negative, since size is at least 32 here. Comparing in 64 bits, before any cast to
    // int32, keeps a huge stored size from wrapping to a small one.
    std::uint64_t available = static_cast<std::uint64_t>(size - kHeaderSize);
    if (payloadSize > available) {
        Report(error, "snapshot: truncated (%d of %" PRIu64 " bytes)", size,
               payloadSize + static_cast<std::uint64_t>(kHeaderSize));
        return nullptr;
    }
    if (payloadSize < available) {
        Report(error, "snapshot: %" PRIu64 " unexpected bytes after the end", available - payloadSize);
        return nullptr;
    }

    // Bytes 24..31 are left out, as they hold the checksum itself.
    std::uint64_t checksum = Fnv1a(kFnvBasis, bytes, kChecksumOffset);
    checksum = Fnv1a(checksum, bytes + kHeaderSize, static_cast<int32>(payloadSize));
    if (checksum != ReadU64(bytes + kChecksumOffset)) {
        Report(error, "snapshot: corrupted (checksum mismatch)");
        return nullptr;
    }

    // A matching checksum shows only that the bytes are unchanged, so the payload can still be
    // rejected while it is decoded.
    pvSnapshotReader in(bytes + kHeaderSize, static_cast<int32>(payloadSize));
    pvWorld* world = pvSnapshotState::Restore(&in, tags);
    if (world == nullptr) {
        Report(error, "snapshot: invalid content (%s)", in.Error() != nullptr ? in.Error() : "unreadable");
        return nullptr;
    }
    Succeed(error);
    return world;
}

bool pvSnapshot::WriteFile(const char* path, pvSnapshotError* error) const {
    if (m_data == nullptr) {
        Report(error, "snapshot: nothing to write");
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        Report(error, "snapshot: cannot open \"%s\" for writing", path);
        return false;
    }
    size_t written = std::fwrite(m_data, 1, static_cast<size_t>(m_size), file);
    // fclose writes out what is still buffered, so a full disk may show only here. A file written
    // in part is left in place.
    bool closed = std::fclose(file) == 0;
    if (written != static_cast<size_t>(m_size) || !closed) {
        Report(error, "snapshot: cannot write \"%s\" completely", path);
        return false;
    }
    Succeed(error);
    return true;
}

// Loads the bytes without checking them; RestoreFrom does that when a world is made from them.
bool pvSnapshot::ReadFile(const char* path, pvSnapshotError* error) {
    Clear();
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        Report(error, "snapshot: cannot open \"%s\" for reading", path);
        return false;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    // The limit is the largest int32, the type of m_size. The seek back to the start is needed
    // before fread, since measuring left the position at the end.
    if (length < 0 || length > 0x7fffffffL || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        Report(error, "snapshot: cannot read \"%s\" (not a regular file, or larger than 2 GiB)", path);
        return false;
    }
    int32 size = static_cast<int32>(length);
    // An empty file allocates nothing and counts as read; a later Restore then reports it as
    // empty.
    uint8* data = size > 0 ? static_cast<uint8*>(pvAlloc(size)) : nullptr;
    size_t read = size > 0 ? std::fread(data, 1, static_cast<size_t>(size), file) : 0;
    std::fclose(file);
    if (read != static_cast<size_t>(size)) {
        // The buffer is not yet in m_data, so Clear would not release it.
        pvFree(data);
        Report(error, "snapshot: cannot read \"%s\" completely", path);
        return false;
    }
    m_data = data;
    m_size = size;
    Succeed(error);
    return true;
}

// Keeps its own copy of the bytes. Null data or a size of 0 or less leaves the snapshot empty.
void pvSnapshot::SetData(const void* data, int32 size) {
    Clear();
    if (data == nullptr || size <= 0) return;
    m_data = static_cast<uint8*>(pvAlloc(size));
    std::memcpy(m_data, data, static_cast<size_t>(size));
    m_size = size;
}
