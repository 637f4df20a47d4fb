/*
 * Exercises pvChainShape as an open chain and as a closed loop: vertex storage, ghost neighbours,
 * child edges, boxes, ray casts, mass, copying and refused input. Two small vertex lists feed the
 * tests, and the expected neighbours can be read off them by index. The box and ray tests hold the
 * chain against a pvEdgeShape with the same end points. Every test builds its own chains, so the
 * tests do not depend on each other. Within a test order matters, because a create call replaces
 * the vertices and CreateChain clears the ghost flags.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "ShapeTestSupport.h"

namespace {

pvTransform Identity() {
    pvTransform xf;
    xf.SetIdentity();
    return xf;
}

// Corners run counter-clockwise and the first is not repeated, since CreateLoop adds the closing
// vertex itself.
const pvVec2 kSquare[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// Three vertices make two segments, so each child has one real neighbour and one open end.
const pvVec2 kPath[] = {{-2, 0}, {0, 0}, {1, 1}};

}  // namespace

// With no vertices, a plain count minus one would report -1 children, so the empty chain needs its
// own answer of 0.
TEST(Chain, ConstructsEmptyWithNoChildren) {
    pvChainShape chain;
    EXPECT_EQ(chain.GetType(), pvShape::e_chain);
    EXPECT_EQ(chain.m_radius, pv_polygonRadius);
    EXPECT_EQ(chain.m_vertices, nullptr);
    EXPECT_EQ(chain.m_count, 0);
    EXPECT_FALSE(chain.m_hasPrevVertex);
    EXPECT_FALSE(chain.m_hasNextVertex);
    EXPECT_EQ(chain.GetChildCount(), 0);
}

TEST(Chain, LoopRepeatsFirstVertexAndClosesSmoothly) {
    pvChainShape chain;
    chain.CreateLoop(kSquare, 4);
    // Asserted rather than expected, because the next line reads entry 4: four corners plus the
    // closing copy make five entries.
    ASSERT_EQ(chain.m_count, 5);
    EXPECT_EQ(chain.m_vertices[4], kSquare[0]);
    EXPECT_EQ(chain.GetChildCount(), 4);
    EXPECT_TRUE(chain.m_hasPrevVertex);
    EXPECT_TRUE(chain.m_hasNextVertex);
    // The neighbour before the start is the last distinct corner, not the closing copy, which
    // would coincide with the start.
    EXPECT_EQ(chain.m_prevVertex, kSquare[3]);
    EXPECT_EQ(chain.m_nextVertex, kSquare[1]);

    // Child i runs from entry i to i + 1. Child 3 joins entries 3 and 4, and its far neighbour
    // would be entry 5, past the array, so it has to come from the next ghost, kSquare[1]. Child 0
    // likewise needs the previous ghost, while child 1 finds both neighbours in the array.
    struct Case {
        int32 child;
        pvVec2 v0, v1, v2, v3;
    } cases[] = {
        {0, kSquare[3], kSquare[0], kSquare[1], kSquare[2]},
        {1, kSquare[0], kSquare[1], kSquare[2], kSquare[3]},
        {3, kSquare[2], kSquare[3], kSquare[0], kSquare[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        pvEdgeShape edge;
        // Differs from the chain's radius, so the match below shows that GetChildEdge overwrote
        // it.
        edge.m_radius = 0.5f;
        chain.GetChildEdge(&edge, c.child);
        EXPECT_EQ(edge.GetType(), pvShape::e_edge);
        EXPECT_EQ(edge.m_radius, chain.m_radius);
        EXPECT_EQ(edge.m_vertex0, c.v0);
        EXPECT_EQ(edge.m_vertex1, c.v1);
        EXPECT_EQ(edge.m_vertex2, c.v2);
        EXPECT_EQ(edge.m_vertex3, c.v3);
        EXPECT_TRUE(edge.m_hasVertex0);
        EXPECT_TRUE(edge.m_hasVertex3);
    }
}

TEST(Chain, OpenChainEndsHaveNeighboursOnlyWhenGhostsAreSet) {
    struct Case {
        const char* name;
        bool prev, next;
    } cases[] = {{"no ghosts", false, false}, {"prev only", true, false}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvChainShape chain;
        chain.CreateChain(kPath, 3);
        // Ghosts go in after CreateChain, which would otherwise clear their flags.
        if (c.prev) {
            chain.SetPrevVertex(pvVec2(-3, 1));
        }
        if (c.next) {
            chain.SetNextVertex(pvVec2(2, 1));
        }
        ASSERT_EQ(chain.m_count, 3);
        ASSERT_EQ(chain.GetChildCount(), 2);

        pvEdgeShape first, last;
        chain.GetChildEdge(&first, 0);
        chain.GetChildEdge(&last, 1);
        EXPECT_EQ(first.m_vertex1, kPath[0]);
        EXPECT_EQ(first.m_vertex2, kPath[1]);
        EXPECT_EQ(first.m_hasVertex0, c.prev);
        EXPECT_TRUE(first.m_hasVertex3);
        EXPECT_EQ(first.m_vertex3, kPath[2]);
        EXPECT_TRUE(last.m_hasVertex0);
        EXPECT_EQ(last.m_vertex0, kPath[0]);
        EXPECT_EQ(last.m_hasVertex3, c.next);
        if (c.prev) {
            EXPECT_EQ(first.m_vertex0, pvVec2(-3, 1));
        }
        if (c.next) {
            EXPECT_EQ(last.m_vertex3, pvVec2(2, 1));
        }
    }
}

// An index out of range was only asserted and read past the vertex array in release.
TEST(Chain, ChildEdgeOutOfRangeLeavesTheEdgeUnchanged) {
    pvChainShape chain;
    chain.CreateChain(kPath, 3);
    pvChainShape empty;
    // Three vertices give the valid children 0 and 1, so 2 is the first bad index. In an empty
    // chain even 0 is out of range, as there is no array to read.
    struct Case {
        const char* name;
        const pvChainShape* chain;
        int32 index;
    } cases[] = {{"negative", &chain, -1}, {"the child count", &chain, 2}, {"far beyond", &chain, 1 << 30},
                 {"any child of an empty chain", &empty, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvEdgeShape edge;
        // None of these values occur in kPath, so even a partial write to the edge would show.
        edge.Set(pvVec2(5.0f, 6.0f), pvVec2(7.0f, 8.0f));
        edge.m_radius = 0.25f;
        c.chain->GetChildEdge(&edge, c.index);
        EXPECT_EQ(edge.m_vertex1, pvVec2(5.0f, 6.0f));
        EXPECT_EQ(edge.m_vertex2, pvVec2(7.0f, 8.0f));
        EXPECT_EQ(edge.m_radius, 0.25f);
        EXPECT_FALSE(edge.m_hasVertex0);
        EXPECT_FALSE(edge.m_hasVertex3);
    }
}

// The flags alone say whether a ghost counts; stale coordinates stay behind, so readers must check
// the flag first.
TEST(Chain, CreateChainClearsGhostFlagsButKeepsCoordinates) {
    pvChainShape chain;
    chain.SetPrevVertex(pvVec2(7, 7));
    chain.SetNextVertex(pvVec2(8, 8));
    chain.CreateChain(kPath, 3);
    EXPECT_FALSE(chain.m_hasPrevVertex);
    EXPECT_FALSE(chain.m_hasNextVertex);
    EXPECT_EQ(chain.m_prevVertex, pvVec2(7, 7));
    EXPECT_EQ(chain.m_nextVertex, pvVec2(8, 8));
}

TEST(Chain, SecondCreateReplacesTheVertices) {
    pvChainShape chain;
    chain.CreateLoop(kSquare, 4);
    chain.CreateChain(kPath, 3);  // frees the loop's array (the leak checker would notice)
    ASSERT_EQ(chain.m_count, 3);
    EXPECT_EQ(chain.m_vertices[2], kPath[2]);
    EXPECT_FALSE(chain.m_hasPrevVertex);
    // Uses just the first three corners, so the closing copy lands in entry 3.
    chain.CreateLoop(kSquare, 3);
    ASSERT_EQ(chain.m_count, 4);
    EXPECT_EQ(chain.m_vertices[3], kSquare[0]);
}

TEST(Chain, ChildBoxHasNoRadiusUnlikeTheSameEdge) {
    pvChainShape chain;
    chain.CreateChain(kPath, 3);
    pvEdgeShape edge;
    // The edge takes over the chain's radius, so the boxes differ only in whether that radius is
    // added.
    chain.GetChildEdge(&edge, 1);
    pvTransform xf;
    xf.Set(pvVec2(1, 2), 0.3f);

    pvAABB chainBox, edgeBox;
    chain.ComputeAABB(&chainBox, xf, 1);
    edge.ComputeAABB(&edgeBox, xf, 0);
    // kPath[1] is the origin and lands on (1, 2); kPath[2] lands near (1.66, 3.25). The chain box
    // spans exactly these, while the edge box starts near x = 0.99 and ends near y = 3.26.
    pvVec2 a = pvMul(xf, kPath[1]), b = pvMul(xf, kPath[2]);
    EXPECT_EQ(chainBox.lowerBound, pvMin(a, b));
    EXPECT_EQ(chainBox.upperBound, pvMax(a, b));
    EXPECT_NEAR(edgeBox.lowerBound.x, chainBox.lowerBound.x - 0.01f, 1e-6f);
    EXPECT_NEAR(edgeBox.upperBound.y, chainBox.upperBound.y + 0.01f, 1e-6f);
}

TEST(Chain, RayCastHitsTheChildSegmentLikeAnEdge) {
    pvChainShape chain;
    chain.CreateLoop(kSquare, 4);
    TestRandom rng(3);
    int32 hits = 0;
    for (int32 iter = 0; iter < 500; ++iter) {
        pvTransform xf = RandomTransform(rng, 2);
        pvRayCastInput input{rng.Vec(-4, 4), rng.Vec(-4, 4), rng.Float(0.5f, 1.5f)};
        for (int32 child = 0; child < chain.GetChildCount(); ++child) {
            pvEdgeShape edge;
            // The closing vertex keeps child + 1 in range for the last child. This edge gets no
            // ghosts, so agreement also shows that neighbours do not affect the cast.
            edge.Set(chain.m_vertices[child], chain.m_vertices[child + 1]);
            pvRayCastOutput a, b;
            bool hitChain = chain.RayCast(&a, input, xf, child);
            bool hitEdge = edge.RayCast(&b, input, xf, 0);
            ASSERT_EQ(hitChain, hitEdge);
            // Outputs are compared on a hit only, since a miss gives no result to compare.
            if (hitChain) {
                ++hits;
                EXPECT_EQ(a.fraction, b.fraction);
                EXPECT_EQ(a.normal, b.normal);
            }
        }
    }
    // Without this floor the test would pass even if every ray missed.
    EXPECT_GT(hits, 50);
}

// The point is the middle of the square, and a filled 2 by 2 square of density 3 would have mass
// 12; a loop is only an outline.
TEST(Chain, HasNoInsideAndNoMass) {
    pvChainShape chain;
    chain.CreateLoop(kSquare, 4);
    EXPECT_FALSE(chain.TestPoint(Identity(), pvVec2(1, 1)));
    pvMassData md;
    chain.ComputeMass(&md, 3);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.center, pvVec2(0, 0));
    EXPECT_EQ(md.I, 0.0f);
}

// Guards ownership: copies must not share (and later double-free) the vertex array.
TEST(Chain, CopiesOwnTheirVertices) {
    pvChainShape original;
    original.CreateLoop(kSquare, 4);
    original.m_radius = 0.2f;

    pvChainShape copy(original);
    ASSERT_NE(copy.m_vertices, original.m_vertices);
    ASSERT_EQ(copy.m_count, 5);
    EXPECT_EQ(copy.m_radius, 0.2f);
    EXPECT_TRUE(copy.m_hasPrevVertex);
    EXPECT_EQ(copy.m_nextVertex, kSquare[1]);
    copy.m_vertices[0].Set(-9, -9);
    EXPECT_EQ(original.m_vertices[0], kSquare[0]);

    pvChainShape assigned;
    assigned.CreateChain(kPath, 3);
    assigned = original;  // frees the path's array
    ASSERT_NE(assigned.m_vertices, original.m_vertices);
    ASSERT_EQ(assigned.m_count, 5);
    EXPECT_EQ(assigned.m_vertices[2], kSquare[2]);

    // Self-assignment must keep the vertices: freeing the old array before copying would read
    // freed memory.
    const pvChainShape& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.m_count, 5);
    EXPECT_EQ(assigned.m_vertices[2], kSquare[2]);

    pvChainShape empty;
    assigned = empty;
    EXPECT_EQ(assigned.m_vertices, nullptr);
    EXPECT_EQ(assigned.GetChildCount(), 0);

    std::vector<pvChainShape> many(3, original);
    EXPECT_EQ(many[2].m_count, 5);
}

// Too few vertices are a fixed rule in every build, not an assertion: the chain is left empty.
TEST(Chain, TooFewVerticesLeaveAnEmptyChain) {
    // The short counts each follow a successful build, which shows that a refused call drops the
    // old vertices instead of keeping them. A loop of 2 and a chain of 1 are refused, as is a null
    // array even with a sufficient count.
    pvChainShape chain;
    chain.CreateLoop(kSquare, 4);
    chain.CreateLoop(kSquare, 2);
    EXPECT_EQ(chain.m_count, 0);
    EXPECT_EQ(chain.GetChildCount(), 0);
    chain.CreateChain(kPath, 3);
    chain.CreateChain(kPath, 1);
    EXPECT_EQ(chain.m_vertices, nullptr);
    chain.CreateLoop(nullptr, 4);
    EXPECT_EQ(chain.m_count, 0);
}
