// internal: not part of the public API
// Contact kind for polygon A against polygon B; made through the contact registry only.
#ifndef PV_POLYGON_CONTACT_H
#define PV_POLYGON_CONTACT_H

#include "dynamics/contacts/pvContact.h"

class pvBlockAllocator;

/// Contact of polygon A against polygon B.
class pvPolygonContact : public pvContact {
  public:
    /// Registry create function (child indices are always 0).
    static pvContact* Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator);
    /// Registry destroy function.
    static void Destroy(pvContact* contact, pvBlockAllocator* allocator);

    pvPolygonContact(pvFixture* fixtureA, pvFixture* fixtureB);
    ~pvPolygonContact() override {}

    void Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) override;
};

#endif
