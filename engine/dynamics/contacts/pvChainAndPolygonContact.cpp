// Contact kind for one segment of chain A against polygon B.
#include "dynamics/contacts/pvChainAndPolygonContact.h"

#include <new>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

pvContact* pvChainAndPolygonContact::Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB,
                                            int32 indexB, pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvChainAndPolygonContact));
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvChainAndPolygonContact(fixtureA, indexA, fixtureB, indexB);
}

void pvChainAndPolygonContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    static_cast<pvChainAndPolygonContact*>(contact)->~pvChainAndPolygonContact();
    allocator->Free(contact, sizeof(pvChainAndPolygonContact));
}

pvChainAndPolygonContact::pvChainAndPolygonContact(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB,
                                                   int32 indexB)
    : pvContact(fixtureA, indexA, fixtureB, indexB) {
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_chain);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_polygon);
}

void pvChainAndPolygonContact::Evaluate(pvManifold* manifold, const pvTransform& xfA,
                                        const pvTransform& xfB) {
    // The chain segment is collided as an edge that knows its neighbours, so shapes slide over
    // the joints between segments without catching on them.
    const pvChainShape* chain = static_cast<const pvChainShape*>(m_fixtureA->GetShape());
    pvEdgeShape edge;
    chain->GetChildEdge(&edge, m_indexA);
    pvCollideEdgeAndPolygon(manifold, &edge, xfA, static_cast<const pvPolygonShape*>(m_fixtureB->GetShape()),
                            xfB);
}
