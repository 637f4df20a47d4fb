// internal: not part of the public API
// Contact kind for circle A against circle B; made through the contact registry only.
#ifndef PV_CIRCLE_CONTACT_H
#define PV_CIRCLE_CONTACT_H

#include "dynamics/contacts/pvContact.h"

class pvBlockAllocator;

/// Contact of circle A against circle B.
class pvCircleContact : public pvContact {
  public:
    /// Registry create function (child indices are always 0).
    static pvContact* Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator);
    /// Registry destroy function.
    static void Destroy(pvContact* contact, pvBlockAllocator* allocator);

    pvCircleContact(pvFixture* fixtureA, pvFixture* fixtureB);
    ~pvCircleContact() override {}

    void Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) override;
};

#endif
