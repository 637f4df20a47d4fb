// Behaviour of the broad-phase: which proxies are re-queried, the pairs each update
// reports (each once, ascending), and a randomised comparison with brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "BoxOracle.h"
#include "collision/pvBroadPhase.h"

using boxoracle::Box;

namespace {

typedef std::pair<int32, int32> IdPair;

/// The user data of every proxy: it knows its own id, so reported pairs read back as ids.
struct Thing {
    int32 proxyId = -1;
};

struct PairLog {
    std::vector<IdPair> pairs;
    void AddPair(void* userDataA, void* userDataB) {
        pairs.push_back(IdPair(static_cast<Thing*>(userDataA)->proxyId, static_cast<Thing*>(userDataB)->proxyId));
    }
};

class BroadPhaseTest : public testing::Test {
protected:
    int32 Create(const pvAABB& box) {
        things.emplace_back();
        Thing* thing = &things.back();
        thing->proxyId = broadPhase.CreateProxy(box, thing);
        return thing->proxyId;
    }

    std::vector<IdPair> Update() {
        PairLog log;
        broadPhase.UpdatePairs(&log);
        return log.pairs;
    }

    pvBroadPhase broadPhase;
    std::deque<Thing> things;  // stable addresses
};

struct IdQuery {
    std::vector<int32> ids;
    bool QueryCallback(int32 proxyId) {
        ids.push_back(proxyId);
        return true;
    }
};

struct IdRay {
    std::vector<int32> ids;
    float32 RayCastCallback(const pvRayCastInput&, int32 proxyId) {
        ids.push_back(proxyId);
        return -1.0f;
    }
};

}  // namespace

// Each of the two new proxies finds the other, yet the pair is reported once.
TEST_F(BroadPhaseTest, TwoNewOverlappingProxiesArePairedOnce) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(Box(0.5f, 0.5f, 1.5f, 1.5f));
    EXPECT_EQ(Update(), std::vector<IdPair>{IdPair(a, b)});
    // The move buffer is empty afterwards.
    EXPECT_TRUE(Update().empty());
}

TEST_F(BroadPhaseTest, OnlyBufferedProxiesAreQueried) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(Box(0.5f, 0.0f, 1.5f, 1.0f));
    int32 far = Create(Box(50.0f, 0.0f, 51.0f, 1.0f));
    ASSERT_EQ(Update().size(), 1u);

    struct Case {
        const char* name;
        int32 proxy;
        pvAABB moveTo;
        pvVec2 displacement;
        std::vector<IdPair> expected;
    } cases[] = {
        {"moved within its fat box", a, Box(0.05f, 0.0f, 1.05f, 1.0f), pvVec2(0.05f, 0.0f), {}},
        {"left its fat box, still overlapping", a, Box(-0.5f, 0.0f, 0.5f, 1.0f), pvVec2(-0.5f, 0.0f),
         {IdPair(a, b)}},
        {"left its fat box to somewhere empty", b, Box(20.0f, 0.0f, 21.0f, 1.0f), pvVec2(0.0f, 0.0f), {}},
        {"arrived next to a resting proxy", b, Box(50.5f, 0.0f, 51.5f, 1.0f), pvVec2(0.0f, 0.0f),
         {IdPair(b, far)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        broadPhase.MoveProxy(c.proxy, c.moveTo, c.displacement);
        EXPECT_EQ(Update(), c.expected);
    }
}

TEST_F(BroadPhaseTest, TouchedProxyIsQueriedAgainWithoutMoving) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(Box(0.5f, 0.0f, 1.5f, 1.0f));
    Create(Box(50.0f, 0.0f, 51.0f, 1.0f));
    ASSERT_EQ(Update().size(), 1u);

    broadPhase.TouchProxy(b);
    EXPECT_EQ(Update(), std::vector<IdPair>{IdPair(a, b)});

    // Touched twice: still one report.
    broadPhase.TouchProxy(a);
    broadPhase.TouchProxy(a);
    broadPhase.TouchProxy(b);
    EXPECT_EQ(Update(), std::vector<IdPair>{IdPair(a, b)});
}

TEST_F(BroadPhaseTest, DestroyedProxiesLeaveNothingToReport) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_TRUE(Update().empty());

    // Created and destroyed between updates: its hole in the move buffer is skipped.
    int32 b = Create(Box(0.5f, 0.0f, 1.5f, 1.0f));
    broadPhase.TouchProxy(b);
    broadPhase.DestroyProxy(b);
    EXPECT_EQ(broadPhase.GetProxyCount(), 1);
    EXPECT_TRUE(Update().empty());

    // A destroyed partner of a buffered proxy is no longer in the tree.
    int32 c = Create(Box(0.5f, 0.0f, 1.5f, 1.0f));
    ASSERT_EQ(Update(), std::vector<IdPair>{IdPair(std::min(a, c), std::max(a, c))});
    broadPhase.TouchProxy(a);
    broadPhase.DestroyProxy(c);
    EXPECT_TRUE(Update().empty());
    EXPECT_EQ(broadPhase.GetProxyCount(), 1);
}

// Seventeen new proxies overflow the 16-entry move buffer; every pair among them is
// found twice and reported once.
TEST_F(BroadPhaseTest, SeventeenNewProxiesPairOnceEach) {
    std::vector<int32> ids;
    for (int i = 0; i < 17; ++i) {
        float x = 0.01f * static_cast<float>(i);
        ids.push_back(Create(Box(x, 0.0f, x + 1.0f, 1.0f)));
    }
    std::vector<IdPair> expected;
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            expected.push_back(IdPair(std::min(ids[i], ids[j]), std::max(ids[i], ids[j])));
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Update(), expected);
    EXPECT_EQ(broadPhase.GetProxyCount(), 17);
}

TEST_F(BroadPhaseTest, PairsComeOutInAscendingIdOrder) {
    std::vector<int32> ids;
    for (int i = 0; i < 6; ++i) {
        float x = 10.0f * static_cast<float>(i);
        ids.push_back(Create(Box(x, 0.0f, x + 1.0f, 1.0f)));
    }
    ASSERT_EQ(ids, (std::vector<int32>{0, 1, 3, 5, 7, 9}));
    ASSERT_TRUE(Update().empty());

    // (3, 7) is found first, then (1, 9).
    broadPhase.MoveProxy(3, Box(40.5f, 0.0f, 41.5f, 1.0f), pvVec2(0.0f, 0.0f));
    broadPhase.MoveProxy(9, Box(10.5f, 0.0f, 11.5f, 1.0f), pvVec2(0.0f, 0.0f));
    EXPECT_EQ(Update(), (std::vector<IdPair>{IdPair(1, 9), IdPair(3, 7)}));
}

TEST_F(BroadPhaseTest, TestOverlapUsesTheFatBoxes) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));  // fat -0.1 .. 1.1

    struct Case {
        const char* name;
        pvAABB box;
        bool overlap;
    } cases[] = {
        {"overlapping", Box(0.5f, 0.5f, 2.0f, 2.0f), true},
        {"real boxes apart, fat boxes meet", Box(1.1f, 0.0f, 2.0f, 1.0f), true},
        {"fat boxes overlap at a corner only", Box(1.15f, 1.15f, 2.0f, 2.0f), true},
        {"fat boxes apart", Box(1.5f, 0.0f, 2.0f, 1.0f), false},
        {"apart vertically only", Box(0.0f, 1.5f, 1.0f, 2.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32 b = Create(c.box);
        EXPECT_EQ(broadPhase.TestOverlap(a, b), c.overlap);
        EXPECT_EQ(broadPhase.TestOverlap(b, a), c.overlap);
        EXPECT_EQ(broadPhase.TestOverlap(a, b), boxoracle::Overlaps(broadPhase.GetFatAABB(a), broadPhase.GetFatAABB(b)));
        broadPhase.DestroyProxy(b);
    }
}

TEST_F(BroadPhaseTest, CountsMetricsAndQueriesComeFromTheTree) {
    EXPECT_EQ(broadPhase.GetProxyCount(), 0);
    EXPECT_EQ(broadPhase.GetTreeHeight(), 0);
    EXPECT_EQ(broadPhase.GetTreeBalance(), 0);
    EXPECT_EQ(broadPhase.GetTreeQuality(), 0.0f);

    // The three-box layout whose third box ties between the first two.
    int32 a = Create(Box(-5.0f, 0.0f, -4.0f, 1.0f));
    int32 b = Create(Box(4.0f, 0.0f, 5.0f, 1.0f));
    int32 c = Create(Box(-0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(broadPhase.GetProxyCount(), 3);
    EXPECT_EQ(broadPhase.GetTreeHeight(), 2);
    EXPECT_EQ(broadPhase.GetTreeBalance(), 1);
    EXPECT_GT(broadPhase.GetTreeQuality(), 1.0f);
    EXPECT_EQ(static_cast<Thing*>(broadPhase.GetUserData(c))->proxyId, c);

    IdQuery query;
    broadPhase.Query(&query, Box(-4.5f, 0.0f, 0.0f, 0.5f));
    std::sort(query.ids.begin(), query.ids.end());
    EXPECT_EQ(query.ids, (std::vector<int32>{a, c}));

    IdRay ray;
    pvRayCastInput input = {pvVec2(10.0f, 0.5f), pvVec2(-10.0f, 0.5f), 0.6f};  // reaches x = -2
    broadPhase.RayCast(&ray, input);
    std::sort(ray.ids.begin(), ray.ids.end());
    EXPECT_EQ(ray.ids, (std::vector<int32>{b, c}));

    broadPhase.DestroyProxy(b);
    EXPECT_EQ(broadPhase.GetProxyCount(), 2);
    EXPECT_EQ(broadPhase.GetTreeHeight(), 1);
}

// A world-like run: each round a tenth of the proxies move (most within their fat
// boxes), a few are touched, destroyed or created, and the update must report exactly
// the overlapping pairs with at least one buffered proxy, once each, in ascending order.
TEST(BroadPhaseProperty, UpdatesMatchBruteForce) {
    struct Case {
        const char* name;
        uint32_t seed;
        int proxies;
        int rounds;
        float extent;
    } cases[] = {
        {"sparse", 3u, 300, 60, 60.0f},
        {"dense", 77u, 300, 60, 20.0f},
        {"many small moves", 2025u, 800, 30, 80.0f},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxoracle::Rng rng(c.seed);
        pvBroadPhase broadPhase;
        std::deque<Thing> things;
        std::map<int32, pvAABB> real;
        std::map<int32, pvAABB> fat;
        std::set<int32> buffered;

        auto create = [&]() {
            things.emplace_back();
            Thing* thing = &things.back();
            pvAABB box = boxoracle::RandomBox(rng, c.extent, 0.3f, 3.0f);
            thing->proxyId = broadPhase.CreateProxy(box, thing);
            real[thing->proxyId] = box;
            fat[thing->proxyId] = boxoracle::FatBox(box, pvVec2(0.0f, 0.0f));
            buffered.insert(thing->proxyId);
        };
        auto pick = [&]() {
            auto it = real.begin();
            std::advance(it, rng.Below(static_cast<int>(real.size())));
            return it->first;
        };

        for (int i = 0; i < c.proxies; ++i) {
            create();
        }

        size_t reported = 0;
        for (int round = 0; round < c.rounds; ++round) {
            for (int m = 0; m < c.proxies / 10; ++m) {
                int32 id = pick();
                float reach = rng.Uniform(0.0f, 1.0f) < 0.25f ? 4.0f : 0.05f;
                pvVec2 d(rng.Uniform(-reach, reach), rng.Uniform(-reach, reach));
                real[id] = boxoracle::Shift(real[id], d);
                if (!boxoracle::Inside(real[id], fat[id])) {
                    fat[id] = boxoracle::FatBox(real[id], d);
                    buffered.insert(id);
                }
                broadPhase.MoveProxy(id, real[id], d);
            }
            for (int t = 0; t < 3; ++t) {
                int32 id = pick();
                broadPhase.TouchProxy(id);
                buffered.insert(id);
            }
            for (int k = 0; k < 2; ++k) {
                int32 id = pick();
                broadPhase.DestroyProxy(id);
                real.erase(id);
                fat.erase(id);
                buffered.erase(id);
                create();
            }

            std::vector<IdPair> expected;
            for (auto i = fat.begin(); i != fat.end(); ++i) {
                for (auto j = std::next(i); j != fat.end(); ++j) {
                    bool anyBuffered = buffered.count(i->first) || buffered.count(j->first);
                    if (anyBuffered && boxoracle::Overlaps(i->second, j->second)) {
                        expected.push_back(IdPair(i->first, j->first));
                    }
                }
            }

            PairLog log;
            broadPhase.UpdatePairs(&log);
            buffered.clear();
            ASSERT_EQ(log.pairs, expected) << "round " << round;
            reported += log.pairs.size();
            ASSERT_EQ(broadPhase.GetProxyCount(), static_cast<int32>(real.size()));
        }
        EXPECT_GT(reported, 0u);
    }
}

// The callback may buffer proxies while the update reports; they are queried at the next
// update, also when they were in the buffer being reported.
TEST_F(BroadPhaseTest, ProxyTouchedByTheCallbackIsQueriedAtTheNextUpdate) {
    int32 a = Create(Box(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(Box(0.5f, 0.0f, 1.5f, 1.0f));

    struct Toucher {
        pvBroadPhase* broadPhase;
        int32 proxy;
        std::vector<IdPair> pairs;
        void AddPair(void* userDataA, void* userDataB) {
            pairs.push_back(
                IdPair(static_cast<Thing*>(userDataA)->proxyId, static_cast<Thing*>(userDataB)->proxyId));
            broadPhase->TouchProxy(proxy);
        }
    } toucher = {&broadPhase, a, {}};

    broadPhase.UpdatePairs(&toucher);
    EXPECT_EQ(toucher.pairs, std::vector<IdPair>{IdPair(a, b)});
    EXPECT_EQ(Update(), std::vector<IdPair>{IdPair(a, b)});
    EXPECT_TRUE(Update().empty());
}

// An update reports exactly the pairs that querying the tree (the public Query) with the fat
// box of each buffered proxy finds, once each and in ascending order, however the proxies were
// buffered: created, moved out of their fat boxes, touched (sometimes twice), destroyed and
// re-created with a reused id. The cases add boxes with a NaN bound (which the tree's unions
// can lose, so that two proxies need not find each other) and ids past 16 bits.
TEST(BroadPhaseProperty, UpdatesMatchTheUnionOfTreeQueries) {
    struct Case {
        const char* name;
        uint32_t seed;
        int proxies;
        int rounds;
        float extent;
        int nanEvery;  // every n-th new box gets a NaN bound; 0 for none
    } cases[] = {
        {"dense", 91u, 400, 25, 15.0f, 0},
        {"NaN bounds", 92u, 300, 25, 15.0f, 7},
        {"ids past 16 bits", 93u, 36000, 2, 900.0f, 0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxoracle::Rng rng(c.seed);
        pvBroadPhase broadPhase;
        std::deque<Thing> things;
        std::map<int32, pvAABB> real;
        std::map<int32, pvAABB> fat;
        std::set<int32> buffered;
        int made = 0;

        auto create = [&]() {
            things.emplace_back();
            Thing* thing = &things.back();
            pvAABB box = boxoracle::RandomBox(rng, c.extent, 0.3f, 3.0f);
            if (c.nanEvery > 0 && ++made % c.nanEvery == 0) {
                (rng.Below(2) ? box.lowerBound.x : box.upperBound.y) = std::nanf("");
            }
            thing->proxyId = broadPhase.CreateProxy(box, thing);
            real[thing->proxyId] = box;
            fat[thing->proxyId] = broadPhase.GetFatAABB(thing->proxyId);
            buffered.insert(thing->proxyId);
        };
        auto pick = [&]() {
            auto it = real.begin();
            std::advance(it, rng.Below(static_cast<int>(real.size())));
            return it->first;
        };

        for (int i = 0; i < c.proxies; ++i) {
            create();
        }

        for (int round = 0; round < c.rounds; ++round) {
            // The first round reports what creation buffered.
            if (round > 0) {
                for (int m = 0; m < c.proxies / 8; ++m) {
                    int32 id = pick();
                    float reach = rng.Uniform(0.0f, 1.0f) < 0.3f ? 3.0f : 0.05f;
                    pvVec2 d(rng.Uniform(-reach, reach), rng.Uniform(-reach, reach));
                    real[id] = boxoracle::Shift(real[id], d);
                    if (!boxoracle::Inside(real[id], fat[id])) {
                        buffered.insert(id);
                    }
                    broadPhase.MoveProxy(id, real[id], d);
                    fat[id] = broadPhase.GetFatAABB(id);
                }
                for (int t = 0; t < 4; ++t) {
                    int32 id = pick();
                    broadPhase.TouchProxy(id);
                    if (t == 0) {
                        broadPhase.TouchProxy(id);
                    }
                    buffered.insert(id);
                }
                for (int k = 0; k < 3; ++k) {
                    int32 id = pick();
                    broadPhase.DestroyProxy(id);
                    real.erase(id);
                    fat.erase(id);
                    buffered.erase(id);
                    create();
                }
            }

            std::set<IdPair> found;
            for (int32 q : buffered) {
                IdQuery query;
                broadPhase.Query(&query, broadPhase.GetFatAABB(q));
                for (int32 p : query.ids) {
                    if (p != q) {
                        found.insert(IdPair(std::min(p, q), std::max(p, q)));
                    }
                }
            }
            std::vector<IdPair> expected(found.begin(), found.end());

            PairLog log;
            broadPhase.UpdatePairs(&log);
            buffered.clear();
            ASSERT_EQ(log.pairs, expected) << "round " << round;
            ASSERT_FALSE(expected.empty()) << "round " << round;
        }

        if (c.proxies > 0x10000 / 2) {
            EXPECT_GT(real.rbegin()->first, 0xffff);
        }
    }
}
