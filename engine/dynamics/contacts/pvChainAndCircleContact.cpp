// Contact kind for one segment of chain A against circle B.
#include "dynamics/contacts/pvChainAndCircleContact.h"

#include <new>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

pvContact* pvChainAndCircleContact::Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB,
                                           int32 indexB, pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvChainAndCircleContact));
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvChainAndCircleContact(fixtureA, indexA, fixtureB, indexB);
}

void pvChainAndCircleContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    static_cast<pvChainAndCircleContact*>(contact)->~pvChainAndCircleContact();
    allocator->Free(contact, sizeof(pvChainAndCircleContact));
}

pvChainAndCircleContact::pvChainAndCircleContact(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB,
                                                 int32 indexB)
    : pvContact(fixtureA, indexA, fixtureB, indexB) {
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_chain);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_circle);
}

void pvChainAndCircleContact::Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) {
    // The chain segment is collided as an edge that knows its neighbours, so shapes slide over
    // the joints between segments without catching on them.
    const pvChainShape* chain = static_cast<const pvChainShape*>(m_fixtureA->GetShape());
    pvEdgeShape edge;
    chain->GetChildEdge(&edge, m_indexA);
    pvCollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const pvCircleShape*>(m_fixtureB->GetShape()),
                           xfB);
}
