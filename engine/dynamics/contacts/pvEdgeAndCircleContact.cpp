// Contact kind for edge A against circle B.
#include "dynamics/contacts/pvEdgeAndCircleContact.h"

#include <new>

#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

// Takes raw storage from the block allocator and builds the contact in it with placement new. A
// null block is returned as null before any constructor runs.
pvContact* pvEdgeAndCircleContact::Create(pvFixture* fixtureA, int32, pvFixture* fixtureB, int32,
                                          pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvEdgeAndCircleContact));
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvEdgeAndCircleContact(fixtureA, fixtureB);
}

void pvEdgeAndCircleContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    // Placement new has no matching delete here, so the destructor runs by hand first, and then
    // the block goes back with the same size that Create asked for.
    static_cast<pvEdgeAndCircleContact*>(contact)->~pvEdgeAndCircleContact();
    allocator->Free(contact, sizeof(pvEdgeAndCircleContact));
}

pvEdgeAndCircleContact::pvEdgeAndCircleContact(pvFixture* fixtureA, pvFixture* fixtureB)
    : pvContact(fixtureA, 0, fixtureB, 0) {
    // Evaluate casts both shapes without a check, so the fixtures must arrive edge first, circle
    // second.
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_edge);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_circle);
}

void pvEdgeAndCircleContact::Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) {
    pvCollideEdgeAndCircle(manifold, static_cast<const pvEdgeShape*>(m_fixtureA->GetShape()), xfA,
                           static_cast<const pvCircleShape*>(m_fixtureB->GetShape()), xfB);
}
