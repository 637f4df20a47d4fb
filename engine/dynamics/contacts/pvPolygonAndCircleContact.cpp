// Contact kind for polygon A against circle B.
#include "dynamics/contacts/pvPolygonAndCircleContact.h"

#include <new>

#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

// Allocation and construction are separate steps: the allocator supplies the bytes, and placement
// new builds the contact there. If no block is obtained, null is returned and nothing is
// constructed.
pvContact* pvPolygonAndCircleContact::Create(pvFixture* fixtureA, int32, pvFixture* fixtureB, int32,
                                             pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvPolygonAndCircleContact));
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvPolygonAndCircleContact(fixtureA, fixtureB);
}

// Undoes Create in reverse, destructor first and storage second. The contact must be one made by
// Create with the same allocator, because the cast is unchecked and Free is given this type's
// size.
void pvPolygonAndCircleContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    static_cast<pvPolygonAndCircleContact*>(contact)->~pvPolygonAndCircleContact();
    allocator->Free(contact, sizeof(pvPolygonAndCircleContact));
}

pvPolygonAndCircleContact::pvPolygonAndCircleContact(pvFixture* fixtureA, pvFixture* fixtureB)
    : pvContact(fixtureA, 0, fixtureB, 0) {
    // Polygon must be A and circle B; Evaluate relies on this order when it downcasts the shapes.
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_polygon);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_circle);
}

void pvPolygonAndCircleContact::Evaluate(pvManifold* manifold, const pvTransform& xfA,
                                         const pvTransform& xfB) {
    pvCollidePolygonAndCircle(manifold, static_cast<const pvPolygonShape*>(m_fixtureA->GetShape()), xfA,
                              static_cast<const pvCircleShape*>(m_fixtureB->GetShape()), xfB);
}
