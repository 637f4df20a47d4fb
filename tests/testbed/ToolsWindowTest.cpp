// The testbed's tools in the running program, on a private X server: F2 saves the
// running world and F3 the drawing area, --screenshot takes a picture for a script and
// exits, --scene-file shows a saved world (or why it could not), and the "Profile"
// graphs open below the specified controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PanelLayout.h"
#include "SceneFiles.h"
#include "SceneTestSupport.h"
#include "ShellLogic.h"
#include "ToolsTestSupport.h"
#include "pvJson.h"
#include "support/XSession.h"

namespace {

constexpr int kWidth = 1152;
constexpr int kHeight = 720;
const Viewport kView = DrawingViewport(kWidth, kHeight);

struct Rgb {
    int r, g, b;
};

const Rgb kPanelBackground = {43, 48, 61};
const Rgb kTextColor = {230, 153, 153};
const Rgb kStaticOutline = {128, 230, 128};
const Rgb kPlotLine = {156, 156, 156};

/// Rows [y0, y1) and columns [x0, x1) of a picture.
struct Box {
    int x0, y0, x1, y1;
};

const Box kTitleLine = {0, 0, 400, 18};

bool Near(const uint8_t* p, const Rgb& c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
}

const uint8_t* PixelOf(const RgbImage& image, int x, int y) {
    return &image.pixels[size_t(3) * (size_t(y) * size_t(image.width) + size_t(x))];
}

/// Pixels of the box that match the colour, or (without one) that are not black.
template <class Picture, class PixelFn>
int Count(const Picture& picture, PixelFn pixel, const Box& box, const Rgb* color, int tolerance = 3) {
    int count = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, picture.height); ++y) {
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, picture.width); ++x) {
            const uint8_t* p = pixel(picture, x, y);
            bool hit = color != nullptr ? Near(p, *color, tolerance) : (p[0] > 16 || p[1] > 16 || p[2] > 16);
            count += hit ? 1 : 0;
        }
    }
    return count;
}

int CountPng(const RgbImage& image, const Box& box, const Rgb* color = nullptr) {
    return Count(image, PixelOf, box, color);
}

int CountShot(const Image& image, const Box& box, const Rgb* color = nullptr, int tolerance = 3) {
    return Count(image, [](const Image& i, int x, int y) { return i.Pixel(x, y); }, box, color, tolerance);
}

/// Window pixels of a world rectangle at zoom 1 around (0, 20), the view a scene picked
/// by name starts with.
Box WorldBox(const pvVec2& lower, const pvVec2& upper) {
    pvVec2 a = WorldToScreen(pvVec2(lower.x, upper.y), pvVec2(0.0f, 20.0f), 1.0f, kView);
    pvVec2 b = WorldToScreen(pvVec2(upper.x, lower.y), pvVec2(0.0f, 20.0f), 1.0f, kView);
    return {int(a.x), int(a.y), int(b.x) + 1, int(b.y) + 1};
}

// The pyramid at rest: its boxes stand on the ground from y = 0 up to about y = 20;
// the sky above it, below any text lines, stays empty.
const Box kPyramidBody = WorldBox(pvVec2(-11.0f, 0.5f), pvVec2(11.0f, 19.0f));
const Box kSky = WorldBox(pvVec2(-30.0f, 24.0f), pvVec2(30.0f, 37.0f));
const Box kGround = WorldBox(pvVec2(-35.0f, -0.5f), pvVec2(35.0f, 0.5f));

/// The Pyramid scene run here until every box sleeps: from then on it no longer moves.
std::unique_ptr<SceneDriver> RestingPyramid() {
    std::unique_ptr<SceneDriver> driver(new SceneDriver("Pyramid"));
    for (int frame = 0; frame < 2000; ++frame) {
        driver->Frame();
        bool awake = false;
        for (pvBody* b = driver->world()->GetBodyList(); b != nullptr; b = b->GetNext()) {
            awake = awake || (b->GetType() == pv_dynamicBody && b->IsAwake());
        }
        if (!awake) {
            break;
        }
    }
    return driver;
}

/// Checks a picture of the resting pyramid at zoom 1: size, title, ground, boxes, sky.
void ExpectRestingPyramid(const RgbImage& image) {
    ASSERT_EQ(image.width, kView.width);
    ASSERT_EQ(image.height, kView.height);
    EXPECT_GT(CountPng(image, kTitleLine, &kTextColor), 30) << "the title line";
    EXPECT_GT(CountPng(image, kGround, &kStaticOutline), 500) << "the ground";
    EXPECT_GT(CountPng(image, kPyramidBody), 8000) << "the boxes";
    EXPECT_EQ(CountPng(image, kSky), 0) << "nothing above the apex";
}

class ToolsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
    }

    void TearDown() override {
        if (m_program.Running()) {
            m_program.Kill();
        }
        m_server.Stop();
    }

    /// Starts the testbed in the scratch directory with the arguments.
    bool Spawn(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {TESTBED_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // As in the other window tests: the exit through exit() leaves the GL driver's
        // memory to the leak check, which would report only that.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> environment = {
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                "detect_leaks=0",
        };
        return m_program.Spawn(argv, environment, m_dir.Path());
    }

    /// Runs a scripted testbed to its end; its exit status, -1 when it did not end in time.
    int RunScripted(const std::vector<std::string>& args) {
        if (!Spawn(args) || !m_program.WaitExit(120.0)) {
            return -1;
        }
        return m_program.ExitStatus();
    }

    /// Starts an interactive testbed and waits until its window and panel show.
    void Open(const std::vector<std::string>& args) {
        ASSERT_TRUE(Spawn(args));
        bool found = PollUntil(
            [&] {
                m_window = FindWindow("Pivex Version");
                return !m_window.empty() || !m_program.Running();
            },
            60.0);
        ASSERT_TRUE(found && !m_window.empty()) << m_program.Output();
        Xdo("windowmove " + m_window + " 0 0");
        ASSERT_TRUE(PollUntil([&] { return Shot().width == kWidth; }, 30.0));
        Box column = {kWidth - kPanelWidth + 2, 0, kWidth - kPanelWidth + 4, kHeight};
        ASSERT_TRUE(PollUntil([&] { return CountShot(Shot(), column, &kPanelBackground, 2) == 2 * kHeight; }, 60.0))
            << m_program.Output();
        Xdo("mousemove --window " + m_window + " " + std::to_string(kView.width / 2) + " " +
            std::to_string(kHeight - 40));
    }

    void Xdo(const std::string& arguments) {
        int status = 0;
        RunCommand("xdotool " + arguments + " 2>&1", &status);
        ASSERT_EQ(status, 0) << "xdotool " << arguments;
    }

    Image Shot() { return CaptureWindow(m_window); }

    /// Polls until the file exists and passes the check (a file being written may be short).
    template <class Check>
    bool WaitForFile(const std::string& name, Check check) {
        return PollUntil([&] { return FileExists(m_dir.File(name)) && check(ReadWholeFile(m_dir.File(name))); },
                         30.0);
    }

    ScratchDirectory m_dir;
    PrivateXServer m_server;
    ChildProcess m_program;
    std::string m_window;
};

TEST_F(ToolsWindow, ScreenshotOptionPicturesTheSceneAfterItsFramesAndExits) {
    ASSERT_EQ(RunScripted({"--scene", "Pyramid", "--frames", "300", "--screenshot", "pyramid.png", "--exit"}), 0)
        << m_program.Output();
    ExpectRestingPyramid(DecodePng(ReadWholeFile(m_dir.File("pyramid.png"))));

    EXPECT_EQ(RunScripted({"--scene", "Pyramid", "--frames", "2", "--screenshot", "no/such/dir/x.png", "--exit"}), 1);
    EXPECT_NE(m_program.Output().find("testbed: could not write no/such/dir/x.png"), std::string::npos)
        << m_program.Output();
    EXPECT_EQ(RunScripted({"--scene", "No Such Scene", "--frames", "2", "--exit"}), 2);
    EXPECT_NE(m_program.Output().find("no scene is titled \"No Such Scene\""), std::string::npos);
}

TEST_F(ToolsWindow, SceneFileShowsTheSavedWorldOrTheReadersMessageOnAnEmptyPlane) {
    std::unique_ptr<SceneDriver> pyramid = RestingPyramid();
    std::string error;
    ASSERT_TRUE(WriteWholeFile(m_dir.File("rest.json"), WorldDocument(pyramid->world()), &error)) << error;
    ASSERT_TRUE(WriteWholeFile(m_dir.File("bad.json"), "{\"body\": [", &error)) << error;

    ASSERT_EQ(RunScripted({"--scene-file", "rest.json", "--frames", "3", "--screenshot", "rest.png", "--exit"}), 0)
        << m_program.Output();
    RgbImage rest = DecodePng(ReadWholeFile(m_dir.File("rest.png")));
    ASSERT_FALSE(rest.Empty());
    EXPECT_GT(CountPng(rest, kPyramidBody), 8000) << "the saved boxes";
    EXPECT_EQ(CountPng(rest, kSky), 0);
    // The reader's notes on the document's world settings, below the title.
    EXPECT_GT(CountPng(rest, Box{0, 19, 400, 33}, &kTextColor), 30);

    for (const char* file : {"bad.json", "missing.json"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(RunScripted({"--scene-file", file, "--frames", "3", "--screenshot", "message.png", "--exit"}), 0)
            << m_program.Output();
        RgbImage message = DecodePng(ReadWholeFile(m_dir.File("message.png")));
        ASSERT_FALSE(message.Empty());
        EXPECT_GT(CountPng(message, kTitleLine, &kTextColor), 30) << "the title line names the file";
        EXPECT_GT(CountPng(message, Box{0, 19, 400, 33}, &kTextColor), 30) << "the reader's message";
        // Below the message lines the plane is empty.
        EXPECT_EQ(CountPng(message, Box{0, 80, message.width, message.height}), 0);
    }
}

TEST_F(ToolsWindow, F2SavesTheRunningWorldAndF3TheDrawingArea) {
    Open({"--scene", "Pyramid"});
    Box drawingArea = {0, 0, kView.width, kHeight};
    // At rest once two pictures in a row agree.
    std::vector<uint8_t> last;
    ASSERT_TRUE(PollUntil(
        [&] {
            Image image = Shot();
            std::vector<uint8_t> now(image.rgb.begin(), image.rgb.end());
            bool same = now == last && CountShot(image, kPyramidBody) > 8000;
            last = now;
            return same;
        },
        90.0));
    EXPECT_EQ(CountShot(Shot(), Box{70, 0, 400, 18}, &kTextColor), 0) << "no notice yet";

    Xdo("key --delay 0 F2");
    auto isDocument = [](const std::string& text) { return !text.empty() && text.back() == '\n'; };
    ASSERT_TRUE(WaitForFile("pivex-scene-001.json", isDocument)) << m_program.Output();
    // The file name shows on the title line, after the title.
    EXPECT_TRUE(PollUntil([&] { return CountShot(Shot(), Box{70, 0, 400, 18}, &kTextColor) > 30; }, 30.0));

    pvJson json;
    std::unique_ptr<pvWorld> saved(json.readFromFile(m_dir.File("pivex-scene-001.json").c_str()));
    ASSERT_NE(saved, nullptr);
    std::unique_ptr<SceneDriver> pyramid = RestingPyramid();
    EXPECT_EQ(SortedBodies(saved.get()), SortedBodies(pyramid->world())) << "the same bodies, where they rest";

    Xdo("key --delay 0 F2");
    EXPECT_TRUE(WaitForFile("pivex-scene-002.json", isDocument)) << "the next number";

    Xdo("key --delay 0 F3");
    auto isPng = [](const std::string& bytes) { return !DecodePng(bytes).Empty(); };
    ASSERT_TRUE(WaitForFile("pivex-shot-001.png", isPng)) << m_program.Output();
    RgbImage shot = DecodePng(ReadWholeFile(m_dir.File("pivex-shot-001.png")));
    ExpectRestingPyramid(shot);
    // The scene no longer moves: the picture is the drawing area as the screen shows it,
    // pixel for pixel, below the title line (where the notices come and go).
    Image screen = Shot();
    int differing = 0;
    for (int y = 20; y < kHeight; ++y) {
        for (int x = 0; x < kView.width; ++x) {
            const uint8_t* a = PixelOf(shot, x, y);
            const uint8_t* b = screen.Pixel(x, y);
            differing += (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(CountShot(screen, drawingArea, &kPanelBackground, 2), 0) << "the panel is not part of the area";
}

TEST_F(ToolsWindow, ProfileGraphsOpenBelowTheSpecifiedControls) {
    Open({"--scene", "Pyramid"});
    const int left = kWidth - kPanelWidth;
    PanelRect header = PanelItemRect(PanelItem::ProfileGraphs);
    PanelRect quit = PanelItemRect(PanelItem::Quit);
    ASSERT_GT(header.y, quit.y + quit.height) << "below the last button";
    Box panel = {left, 0, kWidth, kHeight};
    Box below = {left, header.y + header.height + 2, kWidth, kHeight};
    Image closed = Shot();
    EXPECT_EQ(CountShot(closed, panel, &kPlotLine, 6), 0) << "collapsed at start: no graph";
    EXPECT_EQ(CountShot(closed, below, &kPanelBackground, 2), (below.x1 - below.x0) * (below.y1 - below.y0))
        << "nothing under the header";

    int x, y;
    PanelClickPoint(PanelItem::ProfileGraphs, kWidth, &x, &y);
    Xdo("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
    Xdo("click 1");
    // The panel scrolls the opened graphs into view; their lines are drawn in the plot colour.
    EXPECT_TRUE(PollUntil([&] { return CountShot(Shot(), panel, &kPlotLine, 6) > 100; }, 30.0));
}

}  // namespace
