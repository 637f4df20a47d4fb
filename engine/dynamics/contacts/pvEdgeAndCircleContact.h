// internal: not part of the public API
// Contact kind for edge A against circle B; made through the contact registry only.
#ifndef PV_EDGE_AND_CIRCLE_CONTACT_H
#define PV_EDGE_AND_CIRCLE_CONTACT_H

#include "dynamics/contacts/pvContact.h"

class pvBlockAllocator;

/// Contact of edge A against circle B.
class pvEdgeAndCircleContact : public pvContact {
  public:
    /// Registry create function (child indices are always 0).
    static pvContact* Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator);
    /// Registry destroy function.
    static void Destroy(pvContact* contact, pvBlockAllocator* allocator);

    pvEdgeAndCircleContact(pvFixture* fixtureA, pvFixture* fixtureB);
    ~pvEdgeAndCircleContact() override {}

    void Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) override;
};

#endif
