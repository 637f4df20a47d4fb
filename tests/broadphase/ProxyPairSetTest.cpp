// The set of proxy pairs behind the contact manager's existence lookup: exact membership
// through inserts, erases (which shift probe runs back) and growth, against std::set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "collision/pvProxyPairSet.h"

TEST(ProxyPairSet, KeyIgnoresTheOrderOfTheIds) {
    EXPECT_EQ(pvProxyPairSet::Key(3, 7), pvProxyPairSet::Key(7, 3));
    EXPECT_EQ(pvProxyPairSet::Key(3, 7), (std::uint64_t(3) << 32) | 7u);
    EXPECT_NE(pvProxyPairSet::Key(3, 7), pvProxyPairSet::Key(3, 8));
    EXPECT_EQ(pvProxyPairSet::Key(0, 0x7fffffff), std::uint64_t(0x7fffffff));
    // The largest ids stay clear of the empty-slot marker (all bits set).
    EXPECT_NE(pvProxyPairSet::Key(0x7fffffff, 0x7fffffff), ~std::uint64_t(0));
}

TEST(ProxyPairSet, InsertEraseContainsReportWhatChanged) {
    pvProxyPairSet set;
    std::uint64_t k = pvProxyPairSet::Key(1, 2);
    EXPECT_FALSE(set.Contains(k));
    EXPECT_FALSE(set.Erase(k));
    EXPECT_TRUE(set.Insert(k));
    EXPECT_FALSE(set.Insert(k));
    EXPECT_TRUE(set.Contains(k));
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Erase(k));
    EXPECT_FALSE(set.Erase(k));
    EXPECT_FALSE(set.Contains(k));
    EXPECT_EQ(set.GetCount(), 0);
}

// Random inserts and erases over key universes of different shapes; after every operation
// the return value and the count agree with std::set, and every so often each key of the
// universe is looked up. Small universes keep the table near its load limit with long probe
// runs that wrap around the end; the grid one gives many keys that share their first id
// (as the pairs of one big proxy do); the large one makes the table grow many times.
TEST(ProxyPairSet, MatchesStdSetOnRandomSequences) {
    struct Case {
        const char* name;
        uint32_t seed;
        int operations;
        int32 idRange;   // ids are drawn from [0, idRange)
        int32 firstIds;  // the first id from [0, firstIds), the other from [0, idRange)
        double insertShare;
        bool drainSecondHalf;  // then inserts get the share erases had
    } cases[] = {
        {"tiny universe, churn", 1u, 20000, 12, 12, 0.5, false},
        {"one big proxy and many small", 2u, 20000, 4000, 2, 0.6, false},
        {"grid of ids", 3u, 30000, 64, 64, 0.55, false},
        {"large ids", 4u, 20000, 0x7fffffff, 0x7fffffff, 0.7, false},
        {"growth then drain", 5u, 60000, 3000, 3000, 0.8, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int32> first(0, c.firstIds - 1);
        std::uniform_int_distribution<int32> second(0, c.idRange - 1);
        std::uniform_real_distribution<double> coin(0.0, 1.0);

        pvProxyPairSet set;
        std::set<std::uint64_t> oracle;
        std::vector<std::uint64_t> seen;

        auto checkAll = [&]() {
            for (std::uint64_t key : seen) {
                ASSERT_EQ(set.Contains(key), oracle.count(key) == 1) << key;
            }
        };

        for (int op = 0; op < c.operations; ++op) {
            bool drain = c.drainSecondHalf && op > c.operations / 2;
            bool insert = coin(rng) < (drain ? 1.0 - c.insertShare : c.insertShare);

            std::uint64_t key;
            if (!insert && !oracle.empty() && coin(rng) < 0.8) {
                // Mostly erase keys that are there, so that runs really get shifted.
                auto it = oracle.lower_bound(pvProxyPairSet::Key(first(rng), second(rng)));
                key = it == oracle.end() ? *oracle.begin() : *it;
            } else {
                key = pvProxyPairSet::Key(first(rng), second(rng));
            }
            seen.push_back(key);

            if (insert) {
                ASSERT_EQ(set.Insert(key), oracle.insert(key).second) << "op " << op;
            } else {
                ASSERT_EQ(set.Erase(key), oracle.erase(key) == 1) << "op " << op;
            }
            ASSERT_EQ(set.GetCount(), static_cast<int32>(oracle.size()));
            ASSERT_GE(set.GetCapacity(), 2 * set.GetCount());
            ASSERT_EQ(set.GetCapacity() & (set.GetCapacity() - 1), 0);

            if (op % 2000 == 1999) {
                checkAll();
                if (seen.size() > 4000) {
                    seen.erase(seen.begin(), seen.end() - 4000);
                }
            }
        }
        checkAll();
        for (std::uint64_t key : oracle) {
            ASSERT_TRUE(set.Contains(key));
        }
    }
}

// Erasing every key, in an order unrelated to the insertion order, leaves an empty table in
// which nothing is found and into which everything can be inserted again.
TEST(ProxyPairSet, EraseAllInShuffledOrderThenReuse) {
    std::mt19937 rng(11u);
    std::vector<std::uint64_t> keys;
    for (int32 a = 0; a < 40; ++a) {
        for (int32 b = a + 1; b < 60; ++b) {
            keys.push_back(pvProxyPairSet::Key(a, b));
        }
    }

    pvProxyPairSet set;
    for (std::uint64_t key : keys) {
        ASSERT_TRUE(set.Insert(key));
    }
    const int32 grownCapacity = set.GetCapacity();

    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(set.Erase(keys[i]));
        // The keys not erased yet are all still reachable.
        if (i % 97 == 0) {
            for (size_t j = i + 1; j < keys.size(); ++j) {
                ASSERT_TRUE(set.Contains(keys[j])) << i << " " << j;
            }
        }
    }
    EXPECT_EQ(set.GetCount(), 0);
    for (std::uint64_t key : keys) {
        EXPECT_FALSE(set.Contains(key));
    }

    for (std::uint64_t key : keys) {
        ASSERT_TRUE(set.Insert(key));
    }
    EXPECT_EQ(set.GetCapacity(), grownCapacity);
}
