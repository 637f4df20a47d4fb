// Contact kind for polygon A against polygon B.
#include "dynamics/contacts/pvPolygonContact.h"

#include <new>

#include "collision/shapes/pvPolygonShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

pvContact* pvPolygonContact::Create(pvFixture* fixtureA, int32, pvFixture* fixtureB, int32,
                                    pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvPolygonContact));
    // Without a block there is nothing to construct in, so null goes back to the caller, who has
    // to be ready for it.
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvPolygonContact(fixtureA, fixtureB);
}

// Ends the object's life explicitly, then returns its block. The size passed to Free matches the
// one in Create, so both must change together.
void pvPolygonContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    static_cast<pvPolygonContact*>(contact)->~pvPolygonContact();
    allocator->Free(contact, sizeof(pvPolygonContact));
}

pvPolygonContact::pvPolygonContact(pvFixture* fixtureA, pvFixture* fixtureB)
    : pvContact(fixtureA, 0, fixtureB, 0) {
    // Both shapes have to be polygons, because Evaluate downcasts each of them without looking at
    // its type.
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_polygon);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_polygon);
}

void pvPolygonContact::Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) {
    pvCollidePolygons(manifold, static_cast<const pvPolygonShape*>(m_fixtureA->GetShape()), xfA,
                      static_cast<const pvPolygonShape*>(m_fixtureB->GetShape()), xfB);
}
