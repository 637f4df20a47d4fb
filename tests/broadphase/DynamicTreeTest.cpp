// Behaviour of the dynamic tree on small hand-built cases: fat boxes, the node pool,
// the insertion tie rule, query and ray-cast callbacks, metrics and the rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoxOracle.h"
#include "collision/pvDynamicTree.h"

using boxoracle::Box;

namespace {

struct QueryCollector {
    /// Stop after this many reports; negative never stops.
    int stopAfter = -1;
    std::vector<int32> ids;

    bool QueryCallback(int32 proxyId) {
        ids.push_back(proxyId);
        return stopAfter < 0 || static_cast<int>(ids.size()) < stopAfter;
    }
};

enum class RayReply { Ignore, Stop, ClipAtEntry };

struct RayCollector {
    const pvDynamicTree* tree = nullptr;
    RayReply reply = RayReply::Ignore;
    std::vector<int32> ids;
    std::vector<float32> maxFractions;

    float32 RayCastCallback(const pvRayCastInput& input, int32 proxyId) {
        ids.push_back(proxyId);
        maxFractions.push_back(input.maxFraction);
        switch (reply) {
            case RayReply::Ignore:
                return -1.0f;
            case RayReply::Stop:
                return 0.0f;
            case RayReply::ClipAtEntry: {
                double t = boxoracle::SegmentEntry(input.p1, input.p2, input.maxFraction,
                                                   tree->GetFatAABB(proxyId));
                return t > 0.0 ? static_cast<float32>(t) : -1.0f;
            }
        }
        return -1.0f;
    }
};

void ExpectBoxNear(const pvAABB& actual, const pvAABB& expected) {
    EXPECT_FLOAT_EQ(actual.lowerBound.x, expected.lowerBound.x);
    EXPECT_FLOAT_EQ(actual.lowerBound.y, expected.lowerBound.y);
    EXPECT_FLOAT_EQ(actual.upperBound.x, expected.upperBound.x);
    EXPECT_FLOAT_EQ(actual.upperBound.y, expected.upperBound.y);
}

int tag[64];

void* Tag(int i) { return &tag[i]; }

}  // namespace

TEST(DynamicTree, NewTreeHasZeroMetrics) {
    pvDynamicTree tree;
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.ComputeHeight(), 0);
    EXPECT_EQ(tree.GetMaxBalance(), 0);
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    EXPECT_TRUE(tree.CheckInvariants());
    tree.Validate();

    QueryCollector query;
    tree.Query(&query, Box(-1e6f, -1e6f, 1e6f, 1e6f));
    EXPECT_TRUE(query.ids.empty());

    RayCollector ray;
    pvRayCastInput input = {pvVec2(-10.0f, 0.0f), pvVec2(10.0f, 0.0f), 1.0f};
    tree.RayCast(&ray, input);
    EXPECT_TRUE(ray.ids.empty());
}

TEST(DynamicTree, FirstProxyBecomesRootWithMarginedBox) {
    pvDynamicTree tree;
    int32 id = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(1));

    ExpectBoxNear(tree.GetFatAABB(id), Box(-0.1f, -0.1f, 1.1f, 1.1f));
    EXPECT_EQ(tree.GetUserData(id), Tag(1));
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetMaxBalance(), 0);
    EXPECT_FLOAT_EQ(tree.GetAreaRatio(), 1.0f);
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DynamicTree, MoveProxyReinsertsOnlyWhenTheBoxLeavesItsFatBox) {
    struct Case {
        const char* name;
        pvAABB moveTo;
        pvVec2 displacement;
        bool reinserted;
        pvAABB fat;
    } cases[] = {
        {"inside the fat box", Box(0.05f, 0.05f, 1.05f, 1.05f), pvVec2(0.05f, 0.05f), false,
         Box(-0.1f, -0.1f, 1.1f, 1.1f)},
        {"exactly the fat box", Box(-0.1f, -0.1f, 1.1f, 1.1f), pvVec2(0.0f, 0.0f), false,
         Box(-0.1f, -0.1f, 1.1f, 1.1f)},
        {"past one side, no motion", Box(0.0f, 0.0f, 1.2f, 1.0f), pvVec2(0.0f, 0.0f), true,
         Box(-0.1f, -0.1f, 1.3f, 1.1f)},
        {"moving right stretches the upper x", Box(0.5f, 0.0f, 1.5f, 1.0f), pvVec2(0.5f, 0.0f), true,
         Box(0.4f, -0.1f, 2.6f, 1.1f)},
        {"moving down stretches the lower y", Box(0.0f, -1.0f, 1.0f, 0.0f), pvVec2(0.0f, -1.0f), true,
         Box(-0.1f, -3.1f, 1.1f, 0.1f)},
        {"moving left and up", Box(-1.0f, 1.0f, 0.0f, 2.0f), pvVec2(-1.0f, 1.0f), true,
         Box(-3.1f, 0.9f, 0.1f, 4.1f)},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvDynamicTree tree;
        // Neighbours far away so that the moved proxy is not alone in the tree.
        int32 left = tree.CreateProxy(Box(-20.0f, 0.0f, -19.0f, 1.0f), Tag(2));
        int32 id = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(1));
        int32 right = tree.CreateProxy(Box(20.0f, 0.0f, 21.0f, 1.0f), Tag(3));

        EXPECT_EQ(tree.MoveProxy(id, c.moveTo, c.displacement), c.reinserted);
        ExpectBoxNear(tree.GetFatAABB(id), c.fat);
        EXPECT_EQ(tree.GetUserData(id), Tag(1));
        EXPECT_EQ(tree.GetUserData(left), Tag(2));
        EXPECT_EQ(tree.GetUserData(right), Tag(3));
        EXPECT_TRUE(tree.CheckInvariants());

        QueryCollector query;
        tree.Query(&query, c.moveTo);
        EXPECT_EQ(query.ids, std::vector<int32>{id});
    }
}

// Each proxy after the first takes a leaf and a new parent from the pool, so with 16
// initial nodes the ninth proxy's leaf takes the last free node and its parent grows
// the pool; ids and stored data must survive the move.
TEST(DynamicTree, ProxyIdsStayValidWhenThePoolGrows) {
    pvDynamicTree tree;
    std::vector<int32> ids;
    for (int i = 0; i < 10; ++i) {
        float x = 3.0f * static_cast<float>(i);
        ids.push_back(tree.CreateProxy(Box(x, 0.0f, x + 1.0f, 1.0f), Tag(i)));
    }

    EXPECT_EQ(ids, (std::vector<int32>{0, 1, 3, 5, 7, 9, 11, 13, 15, 17}));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        float x = 3.0f * static_cast<float>(i);
        EXPECT_EQ(tree.GetUserData(ids[i]), Tag(i));
        ExpectBoxNear(tree.GetFatAABB(ids[i]), Box(x - 0.1f, -0.1f, x + 1.1f, 1.1f));
    }
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DynamicTree, DestroyedProxyIdIsReusedByTheNextProxy) {
    pvDynamicTree tree;
    std::vector<int32> ids;
    for (int i = 0; i < 6; ++i) {
        float x = 3.0f * static_cast<float>(i);
        ids.push_back(tree.CreateProxy(Box(x, 0.0f, x + 1.0f, 1.0f), Tag(i)));
    }

    tree.DestroyProxy(ids[3]);
    EXPECT_TRUE(tree.CheckInvariants());
    int32 again = tree.CreateProxy(Box(50.0f, 0.0f, 51.0f, 1.0f), Tag(9));
    EXPECT_EQ(again, ids[3]);
    EXPECT_EQ(tree.GetUserData(again), Tag(9));
    EXPECT_TRUE(tree.CheckInvariants());

    for (int32 id : ids) {
        tree.DestroyProxy(id);
        EXPECT_TRUE(tree.CheckInvariants());
    }
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
}

// Three equal boxes with the third exactly between the first two: both children cost
// the same, and the tie sends the new leaf to child2. Queries visit child2's subtree
// first, so the report order shows where the leaf went.
TEST(DynamicTree, InsertionTieGoesToSecondChild) {
    pvDynamicTree tree;
    int32 a = tree.CreateProxy(Box(-5.0f, 0.0f, -4.0f, 1.0f), Tag(0));
    int32 b = tree.CreateProxy(Box(4.0f, 0.0f, 5.0f, 1.0f), Tag(1));
    int32 c = tree.CreateProxy(Box(-0.5f, 0.0f, 0.5f, 1.0f), Tag(2));

    QueryCollector query;
    tree.Query(&query, Box(-10.0f, -10.0f, 10.0f, 10.0f));
    // Root(a, Parent(b, c)): c, then b, then a.
    EXPECT_EQ(query.ids, (std::vector<int32>{c, b, a}));
    EXPECT_EQ(tree.GetHeight(), 2);
    EXPECT_EQ(tree.GetMaxBalance(), 1);
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DynamicTree, QueryCountsTouchingBoxesAsOverlapping) {
    pvDynamicTree tree;
    int32 a = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(0));   // fat -0.1 .. 1.1
    int32 b = tree.CreateProxy(Box(10.0f, 0.0f, 11.0f, 1.0f), Tag(1));
    const float right = tree.GetFatAABB(a).upperBound.x;
    const float top = tree.GetFatAABB(a).upperBound.y;
    const float beyond = std::nextafter(right, 100.0f);

    struct Case {
        const char* name;
        pvAABB box;
        std::vector<int32> expected;
    } cases[] = {
        {"touching the right side", Box(right, 0.0f, right + 1.0f, 1.0f), {a}},
        {"touching a corner only", Box(right, top, right + 1.0f, top + 1.0f), {a}},
        {"one float beyond the side", Box(beyond, 0.0f, beyond + 1.0f, 1.0f), {}},
        {"a point inside", Box(0.5f, 0.5f, 0.5f, 0.5f), {a}},
        {"covering both: child2 first", Box(-5.0f, -5.0f, 20.0f, 5.0f), {b, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryCollector query;
        tree.Query(&query, c.box);
        EXPECT_EQ(query.ids, c.expected);
    }
}

TEST(DynamicTree, QueryStopsAsSoonAsTheCallbackDeclines) {
    pvDynamicTree tree;
    for (int i = 0; i < 40; ++i) {
        float x = static_cast<float>(i % 8);
        float y = static_cast<float>(i / 8);
        tree.CreateProxy(Box(x, y, x + 0.5f, y + 0.5f), Tag(i));
    }
    QueryCollector query;
    query.stopAfter = 1;
    tree.Query(&query, Box(-100.0f, -100.0f, 100.0f, 100.0f));
    EXPECT_EQ(query.ids.size(), 1u);

    query.ids.clear();
    query.stopAfter = 7;
    tree.Query(&query, Box(-100.0f, -100.0f, 100.0f, 100.0f));
    EXPECT_EQ(query.ids.size(), 7u);
}

TEST(DynamicTree, RayCastCallbackRepliesSteerTheCast) {
    // Five boxes in a row along the x axis; fat boxes span x in [2i - 0.1, 2i + 1.1].
    pvDynamicTree tree;
    std::vector<int32> ids;
    for (int i = 0; i < 5; ++i) {
        float x = 2.0f * static_cast<float>(i);
        ids.push_back(tree.CreateProxy(Box(x, 0.0f, x + 1.0f, 1.0f), Tag(i)));
    }
    const std::vector<int32> all = ids;

    struct Case {
        const char* name;
        pvRayCastInput input;
        RayReply reply;
        size_t calls;  // expected number of callback calls
    } cases[] = {
        {"ignoring every proxy visits all five", {pvVec2(-1.0f, 0.5f), pvVec2(10.0f, 0.5f), 1.0f},
         RayReply::Ignore, 5},
        {"stop ends the cast at the first proxy", {pvVec2(-1.0f, 0.5f), pvVec2(10.0f, 0.5f), 1.0f},
         RayReply::Stop, 1},
        {"a ray above the row meets nothing", {pvVec2(-1.0f, 2.0f), pvVec2(10.0f, 2.0f), 1.0f},
         RayReply::Ignore, 0},
        {"maxFraction keeps the far boxes out", {pvVec2(-1.0f, 0.5f), pvVec2(10.0f, 0.5f), 0.3f},
         RayReply::Ignore, 2},
        {"box of the segment overlaps but the line misses the corner",
         {pvVec2(0.9f, 1.6f), pvVec2(1.6f, 0.9f), 1.0f}, RayReply::Ignore, 0},
        {"a zero-length ray inside a box reports that box", {pvVec2(2.5f, 0.5f), pvVec2(2.5f, 0.5f), 1.0f},
         RayReply::Ignore, 1},
        {"a zero-length ray between boxes reports nothing", {pvVec2(1.5f, 0.5f), pvVec2(1.5f, 0.5f), 1.0f},
         RayReply::Ignore, 0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayCollector ray;
        ray.tree = &tree;
        ray.reply = c.reply;
        tree.RayCast(&ray, c.input);
        EXPECT_EQ(ray.ids.size(), c.calls);
        for (float32 f : ray.maxFractions) {
            EXPECT_EQ(f, c.input.maxFraction);
        }
    }
}

TEST(DynamicTree, RayCastClipsToThePositiveFractionsItIsGiven) {
    pvDynamicTree tree;
    std::vector<int32> ids;
    for (int i = 0; i < 12; ++i) {
        float x = 2.0f * static_cast<float>(i);
        ids.push_back(tree.CreateProxy(Box(x, 0.0f, x + 1.0f, 1.0f), Tag(i)));
    }

    RayCollector ray;
    ray.tree = &tree;
    ray.reply = RayReply::ClipAtEntry;
    // Cast towards the boxes inserted first, so that the first hits are the closest.
    pvRayCastInput input = {pvVec2(30.0f, 0.5f), pvVec2(-1.0f, 0.5f), 1.0f};
    tree.RayCast(&ray, input);

    ASSERT_FALSE(ray.ids.empty());
    // Every call sees the fraction of the closest box reported so far, the closest
    // box (the last one) is among the calls, and clipping keeps most boxes out.
    float32 expected = 1.0f;
    for (size_t i = 0; i < ray.ids.size(); ++i) {
        EXPECT_EQ(ray.maxFractions[i], expected);
        double t = boxoracle::SegmentEntry(input.p1, input.p2, expected, tree.GetFatAABB(ray.ids[i]));
        if (t > 0.0) {
            expected = static_cast<float32>(t);
        }
    }
    EXPECT_NE(std::find(ray.ids.begin(), ray.ids.end(), ids[11]), ray.ids.end());
    EXPECT_FLOAT_EQ(expected, 6.9f / 31.0f);
    EXPECT_LE(ray.ids.size(), ids.size() / 2);
}

TEST(DynamicTree, AreaRatioSumsEveryNodePerimeterOverTheRoot) {
    pvDynamicTree tree;
    tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(0));
    tree.CreateProxy(Box(2.0f, 0.0f, 3.0f, 1.0f), Tag(1));
    // Leaves 4.8 each, root (-0.1..3.1 x -0.1..1.1) 8.8.
    EXPECT_NEAR(tree.GetAreaRatio(), (4.8 + 4.8 + 8.8) / 8.8, 1e-5);
    EXPECT_EQ(tree.GetHeight(), 1);
    EXPECT_EQ(tree.GetMaxBalance(), 0);
}

TEST(DynamicTree, SortedInsertionStaysShallow) {
    struct Case {
        const char* name;
        float dx, dy;
    } cases[] = {
        {"left to right", 1.5f, 0.0f},
        {"right to left", -1.5f, 0.0f},
        {"along a diagonal", 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvDynamicTree tree;
        const int n = 1024;
        for (int i = 0; i < n; ++i) {
            float x = c.dx * static_cast<float>(i);
            float y = c.dy * static_cast<float>(i);
            tree.CreateProxy(Box(x, y, x + 1.0f, y + 1.0f), nullptr);
        }
        EXPECT_TRUE(tree.CheckInvariants());
        // log2(1024) = 10; without rotations the row would grow a list 1023 deep.
        EXPECT_GE(tree.GetHeight(), 10);
        EXPECT_LE(tree.GetHeight(), 13);
        // Rotations start as soon as two siblings differ by more than one level.
        EXPECT_LE(tree.GetMaxBalance(), 1);
        EXPECT_EQ(tree.ComputeHeight(), tree.GetHeight());
    }
}

// Guards the rebuild of an empty tree, which must not take a root from an empty
// list of leaves.
TEST(DynamicTree, RebuildOfEmptyTreeLeavesItEmpty) {
    pvDynamicTree tree;
    tree.RebuildBottomUp();
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    EXPECT_TRUE(tree.CheckInvariants());

    // Emptied by destruction, then rebuilt.
    int32 id = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    tree.DestroyProxy(id);
    tree.RebuildBottomUp();
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_TRUE(tree.CheckInvariants());

    QueryCollector query;
    tree.Query(&query, Box(-10.0f, -10.0f, 10.0f, 10.0f));
    EXPECT_TRUE(query.ids.empty());

    // Still usable afterwards.
    int32 next = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(1));
    EXPECT_EQ(tree.GetUserData(next), Tag(1));
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DynamicTree, RebuildOfOneLeafTreeChangesNothing) {
    pvDynamicTree tree;
    int32 id = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), Tag(1));
    tree.RebuildBottomUp();
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetUserData(id), Tag(1));
    ExpectBoxNear(tree.GetFatAABB(id), Box(-0.1f, -0.1f, 1.1f, 1.1f));
    EXPECT_FLOAT_EQ(tree.GetAreaRatio(), 1.0f);
    EXPECT_TRUE(tree.CheckInvariants());

    QueryCollector query;
    tree.Query(&query, Box(0.5f, 0.5f, 0.6f, 0.6f));
    EXPECT_EQ(query.ids, std::vector<int32>{id});
}

TEST(DynamicTree, RebuildJoinsTheClosestBoxesFirst) {
    pvDynamicTree tree;
    // Inserted so that near neighbours are not adjacent in id order.
    tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    tree.CreateProxy(Box(10.0f, 0.0f, 11.0f, 1.0f), nullptr);
    tree.CreateProxy(Box(1.0f, 0.0f, 2.0f, 1.0f), nullptr);
    tree.CreateProxy(Box(11.0f, 0.0f, 12.0f, 1.0f), nullptr);

    tree.RebuildBottomUp();
    EXPECT_TRUE(tree.CheckInvariants());
    EXPECT_EQ(tree.GetHeight(), 2);
    EXPECT_EQ(tree.GetMaxBalance(), 0);
    // Leaves 4 x 4.8, the two pairs 6.8 each, the root (-0.1..12.1 x -0.1..1.1) 26.8.
    EXPECT_NEAR(tree.GetAreaRatio(), (4 * 4.8 + 2 * 6.8 + 26.8) / 26.8, 1e-5);
}

TEST(DynamicTree, RebuildKeepsEveryProxyFindable) {
    pvDynamicTree tree;
    boxoracle::Rng rng(7);
    std::vector<int32> ids;
    std::vector<pvAABB> fat;
    for (int i = 0; i < 60; ++i) {
        ids.push_back(tree.CreateProxy(boxoracle::RandomBox(rng, 30.0f, 0.2f, 3.0f), Tag(i)));
    }
    // Some churn first so that the free list is not in order.
    for (int i = 0; i < 60; i += 3) {
        tree.DestroyProxy(ids[i]);
        ids[i] = tree.CreateProxy(boxoracle::RandomBox(rng, 30.0f, 0.2f, 3.0f), Tag(i));
    }
    for (int32 id : ids) {
        fat.push_back(tree.GetFatAABB(id));
    }

    tree.RebuildBottomUp();
    ASSERT_TRUE(tree.CheckInvariants());
    EXPECT_EQ(tree.ComputeHeight(), tree.GetHeight());

    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.GetUserData(ids[i]), Tag(static_cast<int>(i)));
        EXPECT_TRUE(boxoracle::SameBox(tree.GetFatAABB(ids[i]), fat[i]));
    }
    for (int q = 0; q < 20; ++q) {
        pvAABB box = boxoracle::RandomBox(rng, 30.0f, 1.0f, 15.0f);
        QueryCollector query;
        tree.Query(&query, box);
        std::vector<int32> expected;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (boxoracle::Overlaps(fat[i], box)) {
                expected.push_back(ids[i]);
            }
        }
        std::sort(query.ids.begin(), query.ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(query.ids, expected);
    }

    // The rebuilt tree accepts further changes.
    for (int i = 0; i < 60; i += 2) {
        tree.DestroyProxy(ids[i]);
    }
    tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    EXPECT_TRUE(tree.CheckInvariants());
}

// A leaf box changed behind the tree's back no longer fits inside its parent: the
// check must notice, and Validate must stop the program where assertions are on.
TEST(DynamicTree, InvariantCheckSpotsALeafOutsideItsParent) {
    pvDynamicTree tree;
    int32 a = tree.CreateProxy(Box(0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    tree.CreateProxy(Box(3.0f, 0.0f, 4.0f, 1.0f), nullptr);
    ASSERT_TRUE(tree.CheckInvariants());

    pvAABB& box = const_cast<pvAABB&>(tree.GetFatAABB(a));
    const pvAABB saved = box;
    box.lowerBound.x -= 5.0f;
    EXPECT_FALSE(tree.CheckInvariants());
#if PV_ASSERTS_ON
    EXPECT_DEATH(tree.Validate(), "");
#endif
    box = saved;
    EXPECT_TRUE(tree.CheckInvariants());
}
