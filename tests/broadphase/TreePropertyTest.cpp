// Randomised runs of the dynamic tree against a brute-force model: thousands of
// create / move / destroy operations with fixed seeds, checking the invariants, the
// fat boxes, queries, ray casts and the height after every batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "BoxOracle.h"
#include "collision/pvDynamicTree.h"

using boxoracle::Box;

namespace {

// The two boxes change at different times: aabb follows every move, while fat is replaced only
// when aabb leaves it. Queries and casts are therefore judged against fat.
struct ModelProxy {
    pvAABB aabb;  // the real box
    pvAABB fat;   // what the tree should store
};

// Returning true after each report keeps the query going, so ids ends up holding everything the
// tree reports for the box.
struct AllQuery {
    std::vector<int32> ids;
    bool QueryCallback(int32 proxyId) {
        ids.push_back(proxyId);
        return true;
    }
};

struct AllRays {
    std::vector<int32> ids;
    float32 RayCastCallback(const pvRayCastInput&, int32 proxyId) {
        ids.push_back(proxyId);
        // A negative reply ignores the proxy and leaves the segment at full length, so no
        // candidate is lost to clipping.
        return -1.0f;
    }
};

// Each positive entry is returned as the new limit of the cast, so later calls see a shorter
// segment. The tree pointer must be set before casting, and best stays at -1 when nothing is hit.
struct ClosestRay {
    const pvDynamicTree* tree;
    double best = -1.0;
    float32 RayCastCallback(const pvRayCastInput& input, int32 proxyId) {
        double t = boxoracle::SegmentEntry(input.p1, input.p2, input.maxFraction, tree->GetFatAABB(proxyId));
        // A reply of 0 would end the whole cast, so an entry at the very start is turned into
        // "ignore" just like a miss.
        if (t <= 0.0) {
            return -1.0f;
        }
        if (best < 0.0 || t < best) {
            best = t;
        }
        return static_cast<float32>(t);
    }
};

std::vector<int32> Sorted(std::vector<int32> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Drawing from the caller's generator makes these checks part of the seeded sequence: adding or
// removing a draw here changes all later operations. A failed ASSERT leaves only this function, so
// the caller has to test for fatal failures itself.
void CheckAgainstModel(const pvDynamicTree& tree, const std::map<int32, ModelProxy>& model,
                       boxoracle::Rng& rng, float extent) {
    ASSERT_TRUE(tree.CheckInvariants());
    tree.Validate();
    EXPECT_EQ(tree.ComputeHeight(), tree.GetHeight());

    for (const auto& entry : model) {
        ASSERT_TRUE(boxoracle::SameBox(tree.GetFatAABB(entry.first), entry.second.fat)) << "proxy " << entry.first;
    }

    // The height stays within a few levels of the balanced height.
    const int n = static_cast<int>(model.size());
    if (n >= 2) {
        // A binary tree with n leaves needs at least ceil(log2(n)) levels. With 24 proxies log2 is
        // about 4.58, so balanced is 5 and heights 5 to 8 pass. An empty model must not get here,
        // as log2(0) has no int value.
        int balanced = static_cast<int>(std::ceil(std::log2(static_cast<double>(n))));
        EXPECT_GE(tree.GetHeight(), balanced);
        EXPECT_LE(tree.GetHeight(), balanced + 3) << n << " proxies";
    }

    for (int q = 0; q < 4; ++q) {
        pvAABB box = boxoracle::RandomBox(rng, extent, 0.5f, 0.4f * extent);
        AllQuery query;
        tree.Query(&query, box);
        std::vector<int32> expected;
        for (const auto& entry : model) {
            if (boxoracle::Overlaps(entry.second.fat, box)) {
                expected.push_back(entry.first);
            }
        }
        // The map is walked in ascending id order, so only the tree's reports need sorting.
        // Comparing whole lists also catches an id reported twice.
        ASSERT_EQ(Sorted(query.ids), expected);
    }

    for (int r = 0; r < 3; ++r) {
        pvRayCastInput input;
        input.p1 = pvVec2(rng.Uniform(-extent, extent), rng.Uniform(-extent, extent));
        input.p2 = pvVec2(rng.Uniform(-extent, extent), rng.Uniform(-extent, extent));
        input.maxFraction = rng.Uniform(0.2f, 1.0f);

        // Every box the segment really crosses is reported, each once, and nothing
        // outside the segment's box is (small margins absorb float rounding).
        AllRays all;
        tree.RayCast(&all, input);
        std::vector<int32> reported = Sorted(all.ids);
        // Sorting puts repeated ids side by side, which is what adjacent_find looks for; the
        // binary searches below rely on the same order.
        ASSERT_TRUE(std::adjacent_find(reported.begin(), reported.end()) == reported.end());
        pvAABB segment = boxoracle::SegmentBox(input.p1, input.p2, input.maxFraction);
        for (const auto& entry : model) {
            bool listed = std::binary_search(reported.begin(), reported.end(), entry.first);
            // The box is shrunk here and grown below, so a proxy that is merely grazed, or that
            // overlaps the segment's bounding box without being crossed, may be reported or not.
            if (boxoracle::SegmentEntry(input.p1, input.p2, input.maxFraction,
                                        boxoracle::Grow(entry.second.fat, -1e-3f)) >= 0.0) {
                EXPECT_TRUE(listed) << "missed proxy " << entry.first;
            }
            if (listed) {
                EXPECT_TRUE(boxoracle::Overlaps(boxoracle::Grow(entry.second.fat, 1e-3f), segment))
                    << "proxy " << entry.first << " is off the segment";
            }
        }

        // Clipping at each hit still finds the closest box.
        ClosestRay closest;
        closest.tree = &tree;
        tree.RayCast(&closest, input);
        double expected = -1.0;
        for (const auto& entry : model) {
            double t = boxoracle::SegmentEntry(input.p1, input.p2, input.maxFraction, entry.second.fat);
            // Zero entries are left out because ClosestRay ignores them too. If nothing qualifies,
            // both sides remain -1 and still compare equal.
            if (t > 0.0 && (expected < 0.0 || t < expected)) {
                expected = t;
            }
        }
        EXPECT_EQ(closest.best, expected);
    }
}

}  // namespace

// Every operation is applied to the tree and to a map keyed by proxy id, and the two are compared
// as they go.
TEST(DynamicTreeProperty, RandomOperationsMatchBruteForce) {
    struct Case {
        const char* name;
        uint32_t seed;
        int operations;
        int maxLive;
        float extent;      // half-size of the area the boxes live in
        float bigMoveOdds; // share of moves that jump far
    } cases[] = {
        {"sparse field", 1u, 6000, 400, 200.0f, 0.2f},
        {"crowded field", 20240611u, 6000, 600, 40.0f, 0.3f},
        {"small tree, heavy churn", 99u, 4000, 24, 20.0f, 0.5f},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxoracle::Rng rng(c.seed);
        pvDynamicTree tree;
        std::map<int32, ModelProxy> model;
        int reinsertions = 0;

        for (int op = 0; op < c.operations; ++op) {
            float roll = rng.Uniform(0.0f, 1.0f);
            // Creation takes 40% of the rolls and destruction 15%, so the population climbs
            // towards maxLive; at the cap, low rolls become moves instead. An empty model forces a
            // create, because the other branches need an entry to pick.
            if (model.empty() || (roll < 0.4f && static_cast<int>(model.size()) < c.maxLive)) {
                ModelProxy p;
                p.aabb = boxoracle::RandomBox(rng, c.extent, 0.1f, 4.0f);
                p.fat = boxoracle::FatBox(p.aabb, pvVec2(0.0f, 0.0f));
                int32 id = tree.CreateProxy(p.aabb, nullptr);
                // An id may come back after its proxy is destroyed, since it is erased from the
                // model then; only an id that is still live counts as a duplicate.
                ASSERT_EQ(model.count(id), 0u) << "id " << id << " handed out twice";
                model[id] = p;
            } else if (roll < 0.85f) {
                auto it = model.begin();
                std::advance(it, rng.Below(static_cast<int>(model.size())));
                // One small step stays within the 0.1 margin of a newly created proxy, but steps
                // add up: three of 0.04 the same way make 0.12 and force a reinsertion.
                float reach = rng.Uniform(0.0f, 1.0f) < c.bigMoveOdds ? 5.0f : 0.05f;
                pvVec2 d(rng.Uniform(-reach, reach), rng.Uniform(-reach, reach));
                ModelProxy& p = it->second;
                p.aabb = boxoracle::Shift(p.aabb, d);
                // The outcome is predicted from the old fat box, so this must come before p.fat is
                // replaced.
                bool expected = !boxoracle::Inside(p.aabb, p.fat);
                if (expected) {
                    p.fat = boxoracle::FatBox(p.aabb, d);
                    ++reinsertions;
                }
                ASSERT_EQ(tree.MoveProxy(it->first, p.aabb, d), expected) << "op " << op;
            } else {
                auto it = model.begin();
                std::advance(it, rng.Below(static_cast<int>(model.size())));
                tree.DestroyProxy(it->first);
                model.erase(it);
            }

            // A full check scans the whole model for each query and ray, so it runs on every 97th
            // operation, starting with the first.
            if (op % 97 == 0) {
                CheckAgainstModel(tree, model, rng, c.extent);
                // Without this return the loop would carry on with a tree already known to
                // disagree with the model.
                if (testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
        CheckAgainstModel(tree, model, rng, c.extent);
        // Both kinds of move happened.
        EXPECT_GT(reinsertions, c.operations / 20);

        tree.RebuildBottomUp();
        ASSERT_TRUE(tree.CheckInvariants());
        // The model is not touched by the rebuild, so the old ids must still lead to the same fat
        // boxes.
        for (const auto& entry : model) {
            ASSERT_TRUE(boxoracle::SameBox(tree.GetFatAABB(entry.first), entry.second.fat));
        }

        // Only the tree is emptied, which keeps the map iteration valid; afterwards the tree must
        // report the same zero metrics as a new one.
        for (const auto& entry : model) {
            tree.DestroyProxy(entry.first);
        }
        EXPECT_TRUE(tree.CheckInvariants());
        EXPECT_EQ(tree.GetHeight(), 0);
        EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    }
}
