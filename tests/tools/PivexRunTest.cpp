// pivex-run as a user runs it: a registry scene, and a document saved as it starts,
// give the final state hash of the golden table; a document run matches the same
// document stepped here with the same settings; --out and
// --trace write what the run ended with; bad arguments and unreadable documents end
// with their documented status and message.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "SceneTestSupport.h"
#include "StateHash.h"
#include "ToolsTestSupport.h"
#include "pvJson.h"

namespace {

struct ToolRun {
    int status = -1;  ///< exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

/// Runs pivex-run with the arguments in directory and collects what it printed.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& directory) {
    ToolRun run;
    std::string outPath = directory + "/.stdout";
    std::string errPath = directory + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(PIVEX_RUN_PROGRAM)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}

/// The hash after "final state hash: ", "" when the output has none.
std::string FinalHash(const ToolRun& run) {
    const std::string key = "final state hash: ";
    size_t at = run.out.find(key);
    return at == std::string::npos ? std::string() : run.out.substr(at + key.size(), 16);
}

/// The golden table: title -> hash text.
std::map<std::string, std::string> GoldenTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(SCENE_HASH_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 18 && line[0] != '#') {
            table[line.substr(17)] = line.substr(0, 16);
        }
    }
    return table;
}

/// A document of the scene after some frames, written as F2 writes it.
std::string SceneDocument(const char* title, int frames) {
    SceneDriver driver(title);
    driver.Frames(frames);
    return WorldDocument(driver.world());
}

/// Hash of the document read here and stepped as pivex-run steps a document.
uint64_t SteppedDocumentHash(const std::string& path, int steps, float32 hz, int vel, int pos, bool sleep) {
    std::vector<std::string> messages;
    std::unique_ptr<pvWorld> world(ReadWorldDocument(path, &messages));
    if (world == nullptr) {
        return 0;
    }
    if (!sleep) {
        world->SetAllowSleeping(false);
    }
    for (int i = 0; i < steps; ++i) {
        world->Step(1.0f / hz, vel, pos);
    }
    return SceneStateHash(world.get());
}

class PivexRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
    ToolRun Tool(const std::vector<std::string>& args) { return RunTool(args, m_dir.Path()); }
    std::string Write(const std::string& name, const std::string& text) {
        std::string error;
        EXPECT_TRUE(WriteWholeFile(m_dir.File(name), text, &error)) << error;
        return m_dir.File(name);
    }

    ScratchDirectory m_dir;
};

TEST_F(PivexRun, ARegistrySceneEndsOnTheGoldenTablesHash) {
    std::map<std::string, std::string> table = GoldenTable();
    for (const char* title : {"Pyramid", "Vertical Stack", "Confined"}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(table.count(title), 1u);
        // The table's run: 300 frames at the panel's defaults.
        ToolRun run = Tool({"--scene", title, "--frames", "300"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FinalHash(run), table[title]) << run.out;
        EXPECT_NE(run.out.find(std::string("scene \"") + title +
                               "\": 300 steps at 60 Hz, 8 velocity and 3 position iterations, sleep on\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("step time: mean "), std::string::npos);
    }
    // Other settings give another state, the same as the scene run here with them.
    SceneDriver driver("Vertical Stack");
    driver.settings.hertz = 30.0f;
    driver.settings.velIters = 4;
    driver.settings.posIters = 1;
    driver.settings.enableSleep = 0;
    driver.Frames(100);
    ToolRun run = Tool({"--scene", "Vertical Stack", "--steps", "100", "--hz", "30", "--vel-iters", "4", "--pos-iters",
                    "1", "--no-sleep"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FinalHash(run), FormatStateHash(SceneStateHash(driver.world())));
    EXPECT_NE(FinalHash(run), table["Vertical Stack"]);
}

TEST_F(PivexRun, ADocumentSavedAsTheSceneStartsEndsOnTheGoldenTablesHashToo) {
    // These scenes add nothing once built, so their world as saved before the first
    // frame holds the whole run: stepped from the document it must move bit for bit alike.
    std::map<std::string, std::string> table = GoldenTable();
    for (const char* title : {"Pyramid", "Vertical Stack", "Confined"}) {
        SCOPED_TRACE(title);
        SceneDriver driver(title);
        std::string name, error;
        ASSERT_TRUE(SaveWorldDocument(driver.world(), m_dir.Path(), &name, &error)) << error;
        ToolRun run = Tool({name, "--steps", "300"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FinalHash(run), table[title]) << run.out;
        EXPECT_NE(run.out.find("document " + name + ": 300 steps at 60 Hz"), std::string::npos) << run.out;
    }
}

TEST_F(PivexRun, ADocumentEndsOnTheHashOfTheSameDocumentSteppedWithTheSameSettings) {
    std::string path = Write("stack.json", SceneDocument("Vertical Stack", 40));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int steps;
        float32 hz;
        int vel, pos;
        bool sleep;
    } cases[] = {
        {"defaults", {"--steps", "300"}, 300, 60.0f, 8, 3, true},
        {"own settings", {"--steps", "120", "--hz", "90", "--vel-iters", "3", "--pos-iters", "2", "--no-sleep"},
         120, 90.0f, 3, 2, false},
        {"no steps: the document as read", {"--steps", "0"}, 0, 60.0f, 8, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"stack.json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = Tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FinalHash(run), FormatStateHash(SteppedDocumentHash(path, c.steps, c.hz, c.vel, c.pos, c.sleep)))
            << run.out;
        // What the reader says goes to standard error; standard output has the three result lines.
        EXPECT_NE(run.err.find("Note: world is set to use warm starting."), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    }
}

TEST_F(PivexRun, OutAndTraceHoldTheWorldTheRunEndedWith) {
    ToolRun run = Tool({"--scene", "Pyramid", "--frames", "50", "--out", "end.json", "--trace", "trace.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    SceneDriver driver("Pyramid");
    driver.Frames(50);

    std::vector<std::string> messages;
    std::unique_ptr<pvWorld> end(ReadWorldDocument(m_dir.File("end.json"), &messages));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(SortedBodies(end.get()), SortedBodies(driver.world()));

    std::istringstream trace(ReadWholeFile(m_dir.File("trace.csv")));
    std::string line;
    ASSERT_TRUE(std::getline(trace, line));
    EXPECT_EQ(line, "step,body,x,y,angle");
    const int32 bodies = driver.world()->GetBodyCount();
    std::vector<std::string> rows;
    while (std::getline(trace, line)) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), size_t(51 * bodies)) << "one row per body for steps 0 to 50";
    EXPECT_EQ(rows.front().compare(0, 4, "0,0,"), 0) << rows.front();
    // The last step's rows are the final bodies in list order.
    int32 index = 0;
    for (const pvBody* b = driver.world()->GetBodyList(); b != nullptr; b = b->GetNext(), ++index) {
        std::istringstream row(rows[size_t(50 * bodies + index)]);
        std::string step, body, x, y, angle;
        std::getline(row, step, ',');
        std::getline(row, body, ',');
        std::getline(row, x, ',');
        std::getline(row, y, ',');
        std::getline(row, angle, ',');
        ASSERT_EQ(step, "50");
        ASSERT_EQ(std::stoi(body), index);
        // Nine significant digits bring a float back exactly.
        EXPECT_EQ(std::strtof(x.c_str(), nullptr), b->GetPosition().x) << index;
        EXPECT_EQ(std::strtof(y.c_str(), nullptr), b->GetPosition().y) << index;
        EXPECT_EQ(std::strtof(angle.c_str(), nullptr), b->GetAngle()) << index;
    }
}

TEST_F(PivexRun, BadArgumentsGetTheUsageAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--scene"},
        {"--scene", "No Such Scene"},
        {"--scene", "Pyramid", "world.json"},
        {"world.json", "--steps", "-5"},
        {"world.json", "--hz", "fast"},
        {"world.json", "--vel-iters", "0"},
        {"--bogus"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string joined;
        for (const std::string& a : args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.compare(0, 11, "pivex-run: "), 0) << run.err;
        EXPECT_EQ(run.out, "") << "no results";
        if (args.size() == 2 && args[1] == "No Such Scene") {
            EXPECT_NE(run.err.find("no scene is titled \"No Such Scene\""), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("usage: pivex-run"), std::string::npos) << run.err;
        }
    }
    ToolRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.compare(0, 16, "usage: pivex-run"), 0);
}

TEST_F(PivexRun, AnUnreadableDocumentEndsWithStatusOneAndTheReadersMessage) {
    Write("broken.json", "{\"body\": [ {\"type\": 2, ");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.json", "Could not open file missing.json for reading"},
        {"broken.json", "Failed to parse broken.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ToolRun run = Tool({c.file, "--steps", "10"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.compare(0, std::string(c.message).size(), c.message), 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A run whose --out cannot be written still reports, and says why it failed.
    ToolRun run = Tool({"--scene", "Pyramid", "--frames", "1", "--out", "no/such/dir/end.json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not write no/such/dir/end.json"), std::string::npos) << run.err;
    EXPECT_FALSE(FinalHash(run).empty());
}

TEST_F(PivexRun, ListGivesEveryTitleInOrderWithItsKeys) {
    ToolRun run = Tool({"--list"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    int32 row = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(row, CountTestEntries(g_testEntries)) << line;
        std::string title = line.substr(0, line.find('\t'));
        EXPECT_EQ(title, g_testEntries[row].name);
        if (title == "Vertical Stack") {
            EXPECT_EQ(line, "Vertical Stack\tPress: (,) to launch a bullet.");
        }
        if (title == "Conveyor belts") {
            EXPECT_EQ(line, "Conveyor belts\tUse q/w/e to control circle, a/d to control polygon");
        }
        ++row;
    }
    EXPECT_EQ(row, CountTestEntries(g_testEntries));
}

}  // namespace
