// pivex-run's argument parsing and step-time statistics, in-process.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "RunOptions.h"
#include "StepTimes.h"

namespace {

// Puts a program name in front of the arguments, because ParseRunOptions starts reading at index
// 1. The vector is taken by value, so the insertion never reaches the caller's list and a case
// table can be passed in as it is.
bool Parse(std::vector<const char*> args, RunOptions* options, std::string* error) {
    args.insert(args.begin(), "pivex-run");
    return ParseRunOptions(int(args.size()), args.data(), options, error);
}

TEST(RunOptions, ReadBothKindsOfRunWithTheirSettings) {
    RunOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--scene", "Pyramid", "--frames", "600"}, &o, &error)) << error;
    EXPECT_EQ(o.scene, "Pyramid");
    EXPECT_TRUE(o.document.empty());
    EXPECT_EQ(o.steps, 600);
    EXPECT_EQ(o.hertz, 60.0f);
    EXPECT_EQ(o.velocityIterations, 8);
    EXPECT_EQ(o.positionIterations, 3);
    EXPECT_TRUE(o.sleep);

    // Both spellings of a valued option are mixed here, "--steps=0" and "--hz 120". The zeros for
    // steps and position iterations are the lowest values those two options accept.
    ASSERT_TRUE(Parse({"world.json", "--steps=0", "--hz", "120", "--vel-iters=20", "--pos-iters", "0",
                       "--no-sleep", "--out", "end.json", "--trace", "t.csv"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.document, "world.json");
    EXPECT_EQ(o.steps, 0);
    EXPECT_EQ(o.hertz, 120.0f);
    EXPECT_EQ(o.velocityIterations, 20);
    EXPECT_EQ(o.positionIterations, 0);
    EXPECT_FALSE(o.sleep);
    EXPECT_EQ(o.out, "end.json");
    EXPECT_EQ(o.trace, "t.csv");

    // The same options object goes through parse after parse, which works because ParseRunOptions
    // resets it first. Without the reset, "w.json" would be refused as a second document after
    // "world.json", and steps would still be 0 from the call above.
    ASSERT_TRUE(Parse({"w.json"}, &o, &error));
    EXPECT_EQ(o.steps, kDefaultRunSteps);
    ASSERT_TRUE(Parse({"--list"}, &o, &error));
    EXPECT_TRUE(o.list);
    ASSERT_TRUE(Parse({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
}

TEST(RunOptions, RefuseBadArgumentsWithAReason) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        // A fragment the message has to contain, not the whole text: "--hz takes" is enough for
        // the message that goes on to quote "nan".
        const char* error;
    } cases[] = {
        {"nothing to run", {}, "nothing to run"},
        {"both kinds", {"--scene", "Pyramid", "w.json"}, "not both"},
        {"two documents", {"a.json", "b.json"}, "one document at a time"},
        {"empty title", {"--scene="}, "--scene needs a title"},
        {"value missing", {"w.json", "--steps"}, "--steps needs a value"},
        {"steps not a number", {"w.json", "--steps", "many"}, "--steps and --frames take a whole number"},
        {"steps negative", {"w.json", "--frames", "-1"}, "take a whole number"},
        {"steps with junk", {"w.json", "--steps", "10x"}, "take a whole number"},
        {"steps overflow", {"w.json", "--steps", "99999999999999999999"}, "take a whole number"},
        {"hz zero", {"w.json", "--hz", "0"}, "--hz takes a number from 1 to 10000"},
        {"hz nan", {"w.json", "--hz", "nan"}, "--hz takes"},
        {"hz too high", {"w.json", "--hz", "1e6"}, "--hz takes"},
        {"no velocity iterations", {"w.json", "--vel-iters", "0"}, "--vel-iters takes"},
        {"negative position iterations", {"w.json", "--pos-iters", "-2"}, "--pos-iters takes"},
        {"unknown option", {"w.json", "--fast"}, "unknown option --fast"},
        {"list with a run", {"--list", "--scene", "Pyramid"}, "--list runs nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for every case, so that nothing a refused parse has already stored can reach the
        // next one.
        RunOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &o, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(StepTimes, MeanMedianAndMaximumOfTheSteps) {
    struct Case {
        const char* name;
        std::vector<float32> ms;
        // Expected results in milliseconds. For 0.4, 0.1, 0.3, 0.2 the sorted middle pair is 0.2
        // and 0.3, giving a median of 0.25; for 1, 1, 1, 5 the mean is 8 / 4 = 2 while the median
        // stays at 1.
        double mean, median, max;
    } cases[] = {
        {"none", {}, 0.0, 0.0, 0.0},
        {"one", {0.25f}, 0.25, 0.25, 0.25},
        {"odd count", {0.3f, 0.1f, 0.2f}, 0.2, 0.2, 0.3},
        {"even count: the two middle ones averaged", {0.4f, 0.1f, 0.3f, 0.2f}, 0.25, 0.25, 0.4},
        {"repeated values", {1.0f, 1.0f, 1.0f, 5.0f}, 2.0, 1.0, 5.0},
        {"a clock step backwards counts 0", {-2.0f, 2.0f}, 1.0, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepTimes times;
        for (float32 t : c.ms) {
            times.Add(t);
        }
        // A negative time is still a step: -2 and 2 count as two samples, 0 and 2, hence the mean
        // of 1.
        EXPECT_EQ(times.Count(), int64_t(c.ms.size()));
        EXPECT_NEAR(times.Mean(), c.mean, 1e-9);
        EXPECT_NEAR(times.Median(), c.median, 1e-9);
        EXPECT_NEAR(times.Max(), c.max, 1e-9);
    }
    // Values that are not finite must not become the maximum, which stays at 0 when nothing else
    // was added.
    StepTimes bad;
    bad.Add(std::numeric_limits<float32>::quiet_NaN());
    bad.Add(std::numeric_limits<float32>::infinity());
    EXPECT_EQ(bad.Max(), 0.0);
}

}  // namespace
