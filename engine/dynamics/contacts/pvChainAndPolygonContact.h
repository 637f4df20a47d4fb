// internal: not part of the public API
// Contact kind for one segment of chain A against polygon B; made through the contact registry only.
#ifndef PV_CHAIN_AND_POLYGON_CONTACT_H
#define PV_CHAIN_AND_POLYGON_CONTACT_H

#include "dynamics/contacts/pvContact.h"

class pvBlockAllocator;

/// Contact of one segment of chain A against polygon B.
class pvChainAndPolygonContact : public pvContact {
  public:
    /// Registry create function (keeps the chain child index).
    static pvContact* Create(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB,
                             pvBlockAllocator* allocator);
    /// Registry destroy function.
    static void Destroy(pvContact* contact, pvBlockAllocator* allocator);

    pvChainAndPolygonContact(pvFixture* fixtureA, int32 indexA, pvFixture* fixtureB, int32 indexB);
    ~pvChainAndPolygonContact() override {}

    void Evaluate(pvManifold* manifold, const pvTransform& xfA, const pvTransform& xfB) override;
};

#endif
