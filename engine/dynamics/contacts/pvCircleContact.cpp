// Contact kind for circle A against circle B.
#include "dynamics/contacts/pvCircleContact.h"

#include <new>

#include "collision/shapes/pvCircleShape.h"
#include "common/pvBlockAllocator.h"
#include "dynamics/pvFixture.h"

pvContact* pvCircleContact::Create(pvFixture* fixtureA, int32, pvFixture* fixtureB, int32,
                                   pvBlockAllocator* allocator) {
    void* mem = allocator->Allocate(sizeof(pvCircleContact));
    // A null block is passed on as a null contact, because placement new must not construct on it.
    if (mem == nullptr) {
        return nullptr;
    }
    return new (mem) pvCircleContact(fixtureA, fixtureB);
}

void pvCircleContact::Destroy(pvContact* contact, pvBlockAllocator* allocator) {
    // Placement new needs an explicit destructor call, made before the block goes back with the
    // same size Create requested.
    static_cast<pvCircleContact*>(contact)->~pvCircleContact();
    allocator->Free(contact, sizeof(pvCircleContact));
}

pvCircleContact::pvCircleContact(pvFixture* fixtureA, pvFixture* fixtureB)
    : pvContact(fixtureA, 0, fixtureB, 0) {
    // Evaluate casts both shapes unchecked, so it relies on these types.
    pvAssert(m_fixtureA->GetShape()->GetType() == pvShape::e_circle);
    pvAssert(m_fixtureB->GetShape()->GetType() == pvShape::e_circle);
}

void pvCircleContact::Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) {
    // pvContact::Update reads the resulting point count to decide touching, then restores impulses
    // by point id.
    pvCollideCircles(manifold, static_cast<const pvCircleShape*>(m_fixtureA->GetShape()), xfA,
                     static_cast<const pvCircleShape*>(m_fixtureB->GetShape()), xfB);
}
