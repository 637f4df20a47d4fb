// Contact kind for edge A against polygon B.
#include "dynamics/contacts/pvEdgeAndPolygonContact.h"

#include <new>

#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

pvContact* pvEdgeAndPolygonContact::Create(pvFixture* fixtureA, int32, pvFixture* fixtureB, int32,
                                           pvBlockAllocator* allocator) {
    // The block size here and in Destroy must stay the same type's sizeof, because Free is told
    // the size by its caller.
    void* mem = allocator->Allocate(sizeof(pvEdgeAndPolygonContact));
    // Stops before placement new, which must not be given a null address; the caller receives null
    // instead of a contact.
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvEdgeAndPolygonContact(fixtureA, fixtureB);
}

void pvEdgeAndPolygonContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    // The destructor has to finish before Free, since the object lives inside the block being
    // given back.
    static_cast<pvEdgeAndPolygonContact*>(contact)->~pvEdgeAndPolygonContact();
    allocator->Free(contact, sizeof(pvEdgeAndPolygonContact));
}

pvEdgeAndPolygonContact::pvEdgeAndPolygonContact(pvFixture* fixtureA, pvFixture* fixtureB)
    : pvContact(fixtureA, 0, fixtureB, 0) {
    // The order is fixed as edge, then polygon: Evaluate's static casts depend on it and would
    // misread the shapes if the fixtures were swapped.
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_edge);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_polygon);
}

void pvEdgeAndPolygonContact::Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) {
    pvCollideEdgeAndPolygon(manifold, static_cast<const pvEdgeShape*>(m_fixtureA->GetShape()), xfA,
                            static_cast<const pvPolygonShape*>(m_fixtureB->GetShape()), xfB);
}
