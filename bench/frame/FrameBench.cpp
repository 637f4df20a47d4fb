// Frame time of the testbed's heaviest scenes: one frame is what the shell does on each
// redraw (step the scene's world, draw it and its overlays, draw the title) plus waiting
// for the GL driver to finish the picture. Runs on a private X server at the window size
// and view the testbed uses after a scene switch.
//
//   pivex-framebench [runs]     (default 5 runs per scene)
//
// Prints, per scene, the median, minimum and maximum over the runs of the mean
// milliseconds per measured frame, and the mean of the world's own step time.
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ShellLogic.h"
#include "Test.h"
#include "TestRegistry.h"
#include "support/XSession.h"

namespace {

constexpr int kWindowWidth = 1152;
constexpr int kWindowHeight = 720;

struct SceneRun {
    const char* title;
    int warmupFrames;    // not timed
    int measuredFrames;  // timed as one block
    const char* note;
};

// Tumbler's warm-up pours in all of its 800 boxes; Add Pair is timed from its first frame,
// while the box sweeps through the cloud; the walker is timed once it is walking.
const SceneRun kRuns[] = {
    {"Tiles", 60, 300, "2000 static tiles, 210-box pyramid"},
    {"Add Pair Stress Test", 0, 300, "400 circles swept by a bullet box"},
    {"Tumbler", 800, 300, "800 boxes in the turning box"},
    {"Orvand's Walker", 60, 300, "six legs on a crank, 31 joints, 40 pebbles"},
};

struct Result {
    double msPerFrame;
    double stepMs;
};

const TestEntry* FindEntry(const char* title) {
    for (const TestEntry* e = g_testEntries; e->createFcn != nullptr; ++e) {
        if (std::strcmp(e->name, title) == 0) {
            return e;
        }
    }
    return nullptr;
}

void ApplyView() {
    Viewport viewport = DrawingViewport(kWindowWidth, kWindowHeight);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    pvVec2 lower, upper;
    ViewBounds(pvVec2(0.0f, 20.0f), 1.0f, viewport, &lower, &upper);
    gluOrtho2D(lower.x, upper.x, lower.y, upper.y);
}

void Frame(Test* test, Settings* settings, const char* title) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    test->SetTextLine(30);
    settings->hertz = 60.0f;
    test->Step(settings);
    test->DrawTitle(5, 15, title);
    glFinish();
    glutSwapBuffers();
}

Result RunOnce(const TestEntry* entry, const SceneRun& run) {
    std::unique_ptr<Test> test(entry->createFcn());
    Settings settings;
    for (int i = 0; i < run.warmupFrames; ++i) {
        Frame(test.get(), &settings, entry->name);
    }
    double stepTotal = 0.0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < run.measuredFrames; ++i) {
        Frame(test.get(), &settings, entry->name);
        stepTotal += test->GetWorld()->GetProfile().step;
    }
    auto end = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    return {ms / run.measuredFrames, stepTotal / run.measuredFrames};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    PrivateXServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "pivex-framebench: %s\n", server.Error().c_str());
        return 1;
    }
    int glutArgc = 1;
    char name[] = "pivex-framebench";
    char* glutArgv[] = {name, nullptr};
    glutInit(&glutArgc, glutArgv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutCreateWindow("pivex frame benchmark");
    ApplyView();

    std::printf("renderer: %s; window %dx%d, drawing area %dx%d, %d runs per scene\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kWindowWidth, kWindowHeight,
                DrawingViewport(kWindowWidth, kWindowHeight).width, kWindowHeight, runs);
    std::printf("%-22s %8s %8s %8s %10s  %s\n", "scene", "median", "min", "max", "world step",
                "(ms per frame)");

    int status = 0;
    for (const SceneRun& run : kRuns) {
        const TestEntry* entry = FindEntry(run.title);
        if (entry == nullptr) {
            std::printf("%-22s not in the scene list\n", run.title);
            status = 1;
            continue;
        }
        std::vector<double> frame;
        std::vector<double> step;
        for (int r = 0; r < runs; ++r) {
            Result result = RunOnce(entry, run);
            frame.push_back(result.msPerFrame);
            step.push_back(result.stepMs);
        }
        std::sort(frame.begin(), frame.end());
        std::sort(step.begin(), step.end());
        std::printf("%-22s %8.2f %8.2f %8.2f %10.2f  %s; %d warm-up + %d measured frames\n", run.title,
                    frame[frame.size() / 2], frame.front(), frame.back(), step[step.size() / 2], run.note,
                    run.warmupFrames, run.measuredFrames);
    }
    glutExit();
    server.Stop();
    return status;
}
