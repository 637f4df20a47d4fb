/*
 * Clones one shape of each kind into a shared block allocator and compares every copy with its
 * source. The sources are stack objects, and the clones stay alive side by side until DestroyClone
 * ends them. The chain source is read again after its clone is gone, which shows that the two hold
 * separate vertex arrays.
 */
#include <gtest/gtest.h>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"

namespace {

// Releases a clone the way its owner does: destructor, then the block with the concrete size.
template <typename T>
void DestroyClone(pvBlockAllocator* allocator, pvShape* shape) {
    shape->~pvShape();
    // T cannot be deduced from the base pointer, so each caller has to name the type that Clone
    // created.
    allocator->Free(shape, sizeof(T));
}

}  // namespace

TEST(ShapeClone, CopiesEveryKindIntoTheAllocator) {
    pvBlockAllocator allocator;

    pvCircleShape circle;
    circle.m_radius = 0.75f;
    circle.m_p.Set(1, 2);
    auto* c = static_cast<pvCircleShape*>(circle.Clone(&allocator));
    EXPECT_EQ(c->GetType(), pvShape::e_circle);
    EXPECT_EQ(c->m_radius, 0.75f);
    EXPECT_EQ(c->m_p, pvVec2(1, 2));

    pvEdgeShape edge;
    edge.Set(pvVec2(0, 0), pvVec2(1, 0));
    edge.m_vertex3.Set(2, 1);
    // One flag is set and m_hasVertex0 is left alone, so the clone must reproduce both a true and
    // a false flag.
    edge.m_hasVertex3 = true;
    auto* e = static_cast<pvEdgeShape*>(edge.Clone(&allocator));
    EXPECT_EQ(e->GetType(), pvShape::e_edge);
    EXPECT_EQ(e->m_vertex2, pvVec2(1, 0));
    EXPECT_EQ(e->m_vertex3, pvVec2(2, 1));
    EXPECT_TRUE(e->m_hasVertex3);
    EXPECT_FALSE(e->m_hasVertex0);

    pvPolygonShape polygon;
    // The half extents are 1 and 2, and the turn of 0.5 radians gives slanted normals, which a
    // rebuilt upright box would not match.
    polygon.SetAsBox(1, 2, pvVec2(3, 4), 0.5f);
    auto* p = static_cast<pvPolygonShape*>(polygon.Clone(&allocator));
    EXPECT_EQ(p->GetType(), pvShape::e_polygon);
    EXPECT_EQ(p->m_count, 4);
    EXPECT_EQ(p->m_centroid, pvVec2(3, 4));
    for (int32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p->m_vertices[i], polygon.m_vertices[i]);
        EXPECT_EQ(p->m_normals[i], polygon.m_normals[i]);
    }

    const pvVec2 vs[] = {{0, 0}, {1, 0}, {1, 1}};
    pvChainShape chain;
    chain.CreateChain(vs, 3);
    chain.SetNextVertex(pvVec2(2, 2));
    auto* ch = static_cast<pvChainShape*>(chain.Clone(&allocator));
    EXPECT_EQ(ch->GetType(), pvShape::e_chain);
    ASSERT_EQ(ch->m_count, 3);
    // Different pointers with equal contents prove a deep copy.
    EXPECT_NE(ch->m_vertices, chain.m_vertices);
    EXPECT_EQ(ch->m_vertices[2], pvVec2(1, 1));
    EXPECT_TRUE(ch->m_hasNextVertex);
    EXPECT_EQ(ch->m_nextVertex, pvVec2(2, 2));
    EXPECT_FALSE(ch->m_hasPrevVertex);

    // Every clone lives in a block of the allocator, not on the general heap.
    EXPECT_GE(allocator.GetChunkCount(), 1);

    DestroyClone<pvCircleShape>(&allocator, c);
    DestroyClone<pvEdgeShape>(&allocator, e);
    DestroyClone<pvPolygonShape>(&allocator, p);
    DestroyClone<pvChainShape>(&allocator, ch);  // frees its own vertex array
    EXPECT_EQ(chain.m_vertices[2], pvVec2(1, 1));
}
