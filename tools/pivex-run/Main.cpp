// pivex-run: steps a scene of the testbed's list, or a scene document, without any
// window, and prints the step times and the final state hash (the hash the scenes'
// golden table records). Scenes run as the testbed runs them, one frame per step with
// the panel's settings, but draw nothing and their text lines go nowhere.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DebugDraw.h"
#include "RunOptions.h"
#include "SceneFiles.h"
#include "Settings.h"
#include "StateHash.h"
#include "StepTimes.h"
#include "Test.h"
#include "TestRegistry.h"
#include "common/pvTimer.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvWorld.h"

namespace {

// Scene text is for the screen; without one it is dropped, or kept when asked.
class TextLines : public TextSink {
  public:
    explicit TextLines(bool keep) : m_keep(keep) { SetTextSink(this); }
    ~TextLines() override { SetTextSink(nullptr); }

    void ScreenText(int32 x, int32 y, const char* text) override {
        PV_NOT_USED(x);
        PV_NOT_USED(y);
        if (m_keep) {
            lines.push_back(text);
        }
    }
    void WorldText(const pvVec2& p, const char* text) override {
        PV_NOT_USED(p);
        PV_NOT_USED(text);
    }

    std::vector<std::string> lines;

  private:
    bool m_keep;
};

// What scenes and the serializer print goes to standard error, so that standard output
// holds the program's results alone.
class CoutToStderr {
  public:
    CoutToStderr() : m_saved(std::cout.rdbuf(std::cerr.rdbuf())) {}
    ~CoutToStderr() { std::cout.rdbuf(m_saved); }
    CoutToStderr(const CoutToStderr&) = delete;
    CoutToStderr& operator=(const CoutToStderr&) = delete;

  private:
    std::streambuf* m_saved;
};

// "step 1200 of 60000 (2%)" on a terminal, for runs that last more than a second.
class Progress {
  public:
    explicit Progress(int64_t total) : m_total(total), m_enabled(isatty(STDERR_FILENO) == 1) {}

    void Update(int64_t done) {
        if (!m_enabled || (done % 64 != 0)) {
            return;
        }
        float32 now = m_timer.GetMilliseconds();
        if (now < 1000.0f || now - m_last < 200.0f) {
            return;
        }
        m_last = now;
        std::fprintf(stderr, "\rpivex-run: step %" PRId64 " of %" PRId64 " (%d%%)", done, m_total,
                     int(100 * done / m_total));
        m_shown = true;
    }

    void Finish() {
        if (m_shown) {
            std::fprintf(stderr, "\r\033[K");
        }
    }

  private:
    pvTimer m_timer;
    int64_t m_total;
    bool m_enabled;
    bool m_shown = false;
    float32 m_last = 0.0f;
};

// The settings of a scene run: the panel's defaults with the options' solver values,
// and nothing drawn.
Settings RunSettings(const RunOptions& options) {
    Settings settings;
    settings.hertz = options.hertz;
    settings.velIters = options.velocityIterations;
    settings.posIters = options.positionIterations;
    settings.enableSleep = options.sleep ? 1 : 0;
    settings.drawShapes = 0;
    settings.drawJoints = 0;
    return settings;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Every row: its title and, tab-separated, the key lines its first frame prints.
int ListScenes() {
    for (int32 row = 0; row < CountTestEntries(g_testEntries); ++row) {
        TextLines text(true);
        std::srand(1);
        std::unique_ptr<Test> scene(g_testEntries[row].createFcn());
        Settings settings;
        settings.drawShapes = 0;
        settings.drawJoints = 0;
        scene->SetTextLine(30);
        scene->Step(&settings);
        std::string line = g_testEntries[row].name;
        for (const std::string& l : text.lines) {
            if (StartsWith(l, "Press") || StartsWith(l, "Keys") || StartsWith(l, "Use ")) {
                line += "\t" + l;
            }
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

void TraceRows(FILE* trace, int64_t step, const pvWorld* world) {
    int32 index = 0;
    for (const pvBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext(), ++index) {
        pvVec2 p = b->GetPosition();
        std::fprintf(trace, "%" PRId64 ",%d,%.9g,%.9g,%.9g\n", step, index, double(p.x), double(p.y),
                     double(b->GetAngle()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    if (!ParseRunOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "pivex-run: %s\n%s", error.c_str(), RunUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(RunUsage(), stdout);
        return 0;
    }

    CoutToStderr coutToStderr;
    if (options.list) {
        return ListScenes();
    }

    TextLines text(false);
    Settings settings = RunSettings(options);
    std::unique_ptr<Test> scene;
    std::unique_ptr<pvWorld> document;
    std::string label;
    if (!options.scene.empty()) {
        int32 row = FindTestEntry(g_testEntries, options.scene.c_str());
        if (row < 0) {
            std::fprintf(stderr, "pivex-run: no scene is titled \"%s\" (pivex-run --list shows the titles)\n",
                         options.scene.c_str());
            return 2;
        }
        // The generator as a fresh process has it, as the testbed and the golden table see it.
        std::srand(1);
        scene.reset(g_testEntries[row].createFcn());
        label = "scene \"" + options.scene + "\"";
    } else {
        std::vector<std::string> messages;
        document.reset(ReadWorldDocument(options.document, &messages));
        for (const std::string& m : messages) {
            std::fprintf(stderr, "%s\n", m.c_str());
        }
        if (document == nullptr) {
            std::fprintf(stderr, "pivex-run: could not read %s\n", options.document.c_str());
            return 1;
        }
        if (!options.sleep) {
            document->SetAllowSleeping(false);
        }
        label = "document " + options.document;
    }
    auto world = [&]() { return scene != nullptr ? scene->GetWorld() : document.get(); };

    FILE* trace = nullptr;
    if (!options.trace.empty()) {
        trace = std::fopen(options.trace.c_str(), "w");
        if (trace == nullptr) {
            std::perror(("pivex-run: could not write " + options.trace).c_str());
            return 1;
        }
        std::fprintf(trace, "step,body,x,y,angle\n");
        TraceRows(trace, 0, world());
    }

    StepTimes times;
    Progress progress(options.steps);
    const float32 timeStep = 1.0f / options.hertz;
    for (int64_t i = 1; i <= options.steps; ++i) {
        if (scene != nullptr) {
            scene->SetTextLine(30);
            scene->Step(&settings);
        } else {
            document->Step(timeStep, options.velocityIterations, options.positionIterations);
        }
        times.Add(world()->GetProfile().step);
        if (trace != nullptr) {
            TraceRows(trace, i, world());
        }
        progress.Update(i);
    }
    progress.Finish();

    int status = 0;
    if (trace != nullptr) {
        bool failed = std::ferror(trace) != 0;
        failed = std::fclose(trace) != 0 || failed;
        if (failed) {
            std::fprintf(stderr, "pivex-run: could not write %s\n", options.trace.c_str());
            status = 1;
        }
    }
    if (!options.out.empty() && !WriteWholeFile(options.out, WorldDocument(world()), &error)) {
        std::fprintf(stderr, "pivex-run: could not write %s: %s\n", options.out.c_str(), error.c_str());
        status = 1;
    }

    std::printf("%s: %" PRId64 " steps at %g Hz, %d velocity and %d position iterations, sleep %s\n",
                label.c_str(), options.steps, double(options.hertz), options.velocityIterations,
                options.positionIterations, options.sleep ? "on" : "off");
    std::printf("step time: mean %.3f ms, median %.3f ms, max %.3f ms\n", times.Mean(), times.Median(),
                times.Max());
    std::printf("final state hash: %s\n", FormatStateHash(SceneStateHash(world())).c_str());
    return status;
}
