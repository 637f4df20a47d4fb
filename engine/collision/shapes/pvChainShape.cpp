/*
 * Keeps a run of segments as one owned vertex array and serves it to collision queries one child
 * segment at a time. CreateLoop and CreateChain replace that array; a loop is stored as an open
 * run whose first vertex is repeated at the end, so child access needs no separate closed case.
 * The ghost vertices matter only in GetChildEdge, at the two ends of the run. Both Create methods
 * clear the ghost flags first, so ghost vertices for an open chain have to be set after
 * CreateChain.
 */
#include "collision/shapes/pvChainShape.h"

#include <cstring>
#include <new>

#include "collision/shapes/pvEdgeShape.h"

namespace {

// Returns null for an empty source. The copy constructor and assignment then set the count to 0,
// so a null array never goes with a positive count.
pvVec2* CopyVertices(const pvVec2* vertices, int32 count) {
    if (count <= 0 || vertices == nullptr) {
        return nullptr;
    }
    pvVec2* copy = static_cast<pvVec2*>(pvAlloc(count * static_cast<int32>(sizeof(pvVec2))));
    std::memcpy(static_cast<void*>(copy), vertices, static_cast<size_t>(count) * sizeof(pvVec2));
    return copy;
}

}  // namespace

pvChainShape::pvChainShape() {
    m_type = e_chain;
    m_radius = pv_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

pvChainShape::~pvChainShape() {
    pvFree(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

pvChainShape::pvChainShape(const pvChainShape& other) : pvShape(other) {
    m_vertices = CopyVertices(other.m_vertices, other.m_count);
    m_count = m_vertices != nullptr ? other.m_count : 0;
    m_prevVertex = other.m_prevVertex;
    m_nextVertex = other.m_nextVertex;
    m_hasPrevVertex = other.m_hasPrevVertex;
    m_hasNextVertex = other.m_hasNextVertex;
}

pvChainShape& pvChainShape::operator=(const pvChainShape& other) {
    if (this == &other) {
        return *this;
    }
    pvShape::operator=(other);
    pvVec2* vertices = CopyVertices(other.m_vertices, other.m_count);
    pvFree(m_vertices);
    m_vertices = vertices;
    m_count = m_vertices != nullptr ? other.m_count : 0;
    m_prevVertex = other.m_prevVertex;
    m_nextVertex = other.m_nextVertex;
    m_hasPrevVertex = other.m_hasPrevVertex;
    m_hasNextVertex = other.m_hasNextVertex;
    return *this;
}

// The ghost coordinates keep their old values here; with both flags false they carry no meaning.
void pvChainShape::Clear() {
    pvFree(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

// Four points a, b, c, d are stored as a, b, c, d, a: m_count is 5 and there are 4 children. The
// input must not point into this chain's own array, because Clear frees that before the copy is
// made; the same holds for CreateChain.
void pvChainShape::CreateLoop(const pvVec2* vertices, int32 count) {
    Clear();
    if (vertices == nullptr || count < 3) {
        return;
    }

    m_count = count + 1;
    m_vertices = static_cast<pvVec2*>(pvAlloc(m_count * static_cast<int32>(sizeof(pvVec2))));
    std::memcpy(static_cast<void*>(m_vertices), vertices, static_cast<size_t>(count) * sizeof(pvVec2));
    m_vertices[count] = m_vertices[0];
    // Index m_count - 2 is the last distinct vertex, since the final slot repeats the first. In
    // the example above the ghosts are d before the first segment and b after the closing one.
    m_prevVertex = m_vertices[m_count - 2];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

void pvChainShape::CreateChain(const pvVec2* vertices, int32 count) {
    Clear();
    if (vertices == nullptr || count < 2) {
        return;
    }

    m_count = count;
    m_vertices = CopyVertices(vertices, count);
}

void pvChainShape::SetPrevVertex(const pvVec2& prevVertex) {
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void pvChainShape::SetNextVertex(const pvVec2& nextVertex) {
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

// Only the shape object lives in the allocator's block. Its vertices are a separate pvAlloc array,
// so the clone's destructor must run before the block is freed or that array leaks.
pvShape* pvChainShape::Clone(pvBlockAllocator* allocator) const {
    void* mem = allocator->Allocate(sizeof(pvChainShape));
    return new (mem) pvChainShape(*this);
}

int32 pvChainShape::GetChildCount() const {
    // An empty chain has no segments rather than -1 of them.
    return m_count > 1 ? m_count - 1 : 0;
}

void pvChainShape::GetChildEdge(pvEdgeShape* edge, int32 index) const {
    // An empty chain has m_count - 1 == -1, so this test also rejects index 0 there.
    if (index < 0 || index >= m_count - 1) {
        return;
    }
    edge->m_type = pvShape::e_edge;
    edge->m_radius = m_radius;

    edge->m_vertex1 = m_vertices[index + 0];
    edge->m_vertex2 = m_vertices[index + 1];

    if (index > 0) {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    } else {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }

    // With 4 vertices the children are 0 to 2: child 1 takes vertex 3 as its far neighbour, while
    // child 2 has none in the array and falls back to the ghost.
    if (index < m_count - 2) {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    } else {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool pvChainShape::TestPoint(const pvTransform& xf, const pvVec2& p) const {
    PV_NOT_USED(xf);
    PV_NOT_USED(p);
    return false;
}

bool pvChainShape::RayCast(pvRayCastOutput* output, const pvRayCastInput& input, const pvTransform& xf,
                           int32 childIndex) const {
    pvAssert(0 <= childIndex && childIndex < m_count);

    pvEdgeShape edgeShape;

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    if (i2 == m_count) {
        i2 = 0;
    }

    edgeShape.m_vertex1 = m_vertices[i1];
    edgeShape.m_vertex2 = m_vertices[i2];

    // The temporary edge has a single child, hence index 0 whatever childIndex was.
    return edgeShape.RayCast(output, input, xf, 0);
}

void pvChainShape::ComputeAABB(pvAABB* aabb, const pvTransform& xf, int32 childIndex) const {
    pvAssert(0 <= childIndex && childIndex < m_count);

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    if (i2 == m_count) {
        i2 = 0;
    }

    pvVec2 v1 = pvMul(xf, m_vertices[i1]);
    pvVec2 v2 = pvMul(xf, m_vertices[i2]);

    // The corners are taken after the transform, because a rotation can swap which endpoint is
    // lower or further left.
    aabb->lowerBound = pvMin(v1, v2);
    aabb->upperBound = pvMax(v1, v2);
}

void pvChainShape::ComputeMass(pvMassData* massData, float32 density) const {
    PV_NOT_USED(density);

    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
}
