// The testbed program itself, on a private X server: the window, the panel, the key
// and mouse map, scene switching and leaving. Input goes in through xdotool, results
// come back as screenshots; every wait polls for what it expects, with a timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PanelLayout.h"
#include "ShellLogic.h"
#include "TestRegistry.h"
#include "support/XSession.h"

namespace {

constexpr int kWidth = 1152;
constexpr int kHeight = 720;
const Viewport kView = DrawingViewport(kWidth, kHeight);

struct Rgb {
    int r, g, b;
};

// Colours as they reach the screen (8-bit), from the renderer, the world and the panel.
const Rgb kPanelBackground = {43, 48, 61};
const Rgb kTextColor = {230, 153, 153};
const Rgb kAwakeOutline = {230, 179, 179};
const Rgb kAimPoint = {0, 0, 255};
const Rgb kAimLine = {204, 204, 204};
const Rgb kGrabPoint = {0, 255, 0};
const Rgb kCheckMark = {66, 150, 250};

/// A rectangle of window pixels, [x0, x1) x [y0, y1), rows from the top.
struct Region {
    int x0, y0, x1, y1;
};

const Region kDrawingArea = {0, 0, kWidth - kPanelWidth, kHeight};
const Region kTitleArea = {0, 0, 400, 18};
const Region kFirstLineArea = {0, 19, 400, 33};

bool Matches(const uint8_t* p, const Rgb& c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
}

int CountColor(const Image& image, const Region& r, const Rgb& c, int tolerance = 3) {
    int count = 0;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, image.height); ++y) {
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, image.width); ++x) {
            count += Matches(image.Pixel(x, y), c, tolerance) ? 1 : 0;
        }
    }
    return count;
}

/// The pixels of a region, for comparing two screenshots; excluded (if given) is left out.
std::vector<uint8_t> Signature(const Image& image, const Region& r, const Region* excluded = nullptr) {
    std::vector<uint8_t> out;
    for (int y = r.y0; y < std::min(r.y1, image.height); ++y) {
        for (int x = r.x0; x < std::min(r.x1, image.width); ++x) {
            if (excluded != nullptr && x >= excluded->x0 && x < excluded->x1 && y >= excluded->y0 &&
                y < excluded->y1) {
                continue;
            }
            const uint8_t* p = image.Pixel(x, y);
            out.insert(out.end(), p, p + 3);
        }
    }
    return out;
}

/// The title line's text: which pixels of the title area have the text colour. The scene
/// is drawn behind the title, and a scene whose view follows a moving body changes those
/// pixels every frame; only the text tells one title from another.
std::vector<uint8_t> TitleSignature(const Image& image) {
    std::vector<uint8_t> out;
    for (int y = kTitleArea.y0; y < std::min(kTitleArea.y1, image.height); ++y) {
        for (int x = kTitleArea.x0; x < std::min(kTitleArea.x1, image.width); ++x) {
            out.push_back(Matches(image.Pixel(x, y), kTextColor, 3) ? 1 : 0);
        }
    }
    return out;
}

/// Window pixel of a world point for the view after a scene switch or Home (zoom 1, centre (0, 20)).
void ToPixel(const pvVec2& world, int* x, int* y) {
    pvVec2 p = WorldToScreen(world, pvVec2(0.0f, 20.0f), 1.0f, kView);
    *x = int(p.x);
    *y = int(p.y);
}

/// The window pixels of a panel control (the panel not scrolled).
Region PanelRegion(PanelItem item) {
    PanelRect r = PanelItemRect(item);
    int left = kWidth - kPanelWidth + r.x;
    return {left, r.y, left + r.width, r.y + r.height};
}

/// Pixels around a world point (half-size in world units) at zoom 1.
Region AroundWorld(const pvVec2& center, float32 halfSize) {
    int x0, y0, x1, y1;
    ToPixel(center + pvVec2(-halfSize, halfSize), &x0, &y0);
    ToPixel(center + pvVec2(halfSize, -halfSize), &x1, &y1);
    return {x0, y0, x1 + 1, y1 + 1};
}

class TestbedWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        // The program ends through exit() with its scene alive, as it is meant to, and the
        // GL driver unloads itself on the way out: a leak check of that exit would only see
        // the driver. Memory errors still end it with a report.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> environment = {
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                "detect_leaks=0",
        };
        // From testbed/data, as run.sh starts it, so that the race track is found.
        ASSERT_TRUE(m_program.Spawn({TESTBED_PROGRAM}, environment, TESTBED_DATA_DIR));
        bool found = PollUntil(
            [&] {
                m_window = FindWindow("Pivex Version");
                return !m_window.empty() || !m_program.Running();
            },
            60.0);
        ASSERT_TRUE(found && !m_window.empty()) << "no window; program output:\n" << m_program.Output();
        // Without a window manager the window opens partly off-screen; put it at the corner
        // so that screenshots hold all of it.
        Xdo("windowmove " + m_window + " 0 0");
        ASSERT_TRUE(PollUntil([&] { return Shot().width == kWidth; }, 30.0));
        // The first frames are drawn once the panel shows at the right edge.
        ASSERT_TRUE(PollUntil([&] { return PanelShown(Shot()); }, 60.0)) << m_program.Output();
        PointAtDrawingArea();
    }

    void TearDown() override {
        if (m_program.Running()) {
            m_program.Kill();
        }
        m_server.Stop();
    }

    void Xdo(const std::string& arguments) {
        int status = 0;
        RunCommand("xdotool " + arguments + " 2>&1", &status);
        ASSERT_EQ(status, 0) << "xdotool " << arguments;
    }

    void Key(const std::string& keysym) { Xdo("key --delay 0 " + keysym); }
    void MoveTo(int x, int y) {
        Xdo("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void PointAtDrawingArea() { MoveTo(kView.width / 2, kHeight - 40); }
    void Click(int x, int y) {
        MoveTo(x, y);
        Xdo("click 1");
    }
    void ClickPanel(PanelItem item) {
        int x, y;
        PanelClickPoint(item, kWidth, &x, &y);
        Click(x, y);
    }

    Image Shot() {
        Image image = CaptureWindow(m_window);
        EXPECT_FALSE(image.Empty()) << "screenshot failed";
        return image;
    }

    static bool PanelShown(const Image& image) {
        if (image.Empty()) {
            return false;
        }
        // A column inside the panel's left padding is panel background from top to bottom.
        Region column = {kWidth - kPanelWidth + 2, 0, kWidth - kPanelWidth + 4, kHeight};
        return CountColor(image, column, kPanelBackground, 2) == 2 * kHeight;
    }

    /// Polls until the title line differs from (or, with same, equals) the given one.
    bool WaitForTitle(const std::vector<uint8_t>& title, bool same) {
        return PollUntil([&] { return (TitleSignature(Shot()) == title) == same; }, 30.0);
    }

    bool PausedShown(const Image& image) { return CountColor(image, kFirstLineArea, kTextColor) > 20; }

    /// Switches to the scene with this list title with ']' or '[', whichever takes fewer
    /// presses, waiting for the title line to change after each. The program starts on row 0.
    void GoToScene(const char* title) {
        const int32 count = CountTestEntries(g_testEntries);
        int32 target = -1;
        for (int32 i = 0; i < count; ++i) {
            if (std::string(g_testEntries[i].name) == title) {
                target = i;
            }
        }
        ASSERT_GE(target, 0) << title << " is not in the list";
        int32 forward = (target - m_sceneRow + count) % count;
        bool right = forward <= count - forward;
        int32 presses = right ? forward : count - forward;
        for (int32 i = 0; i < presses; ++i) {
            std::vector<uint8_t> before = TitleSignature(Shot());
            Key(right ? "bracketright" : "bracketleft");
            ASSERT_TRUE(WaitForTitle(before, false)) << "switching towards " << title;
        }
        m_sceneRow = target;
    }

    /// Polls until two screenshots in a row show the same drawing area (the scene at rest).
    bool WaitForRest(double timeout) {
        std::vector<uint8_t> last = Signature(Shot(), kDrawingArea);
        return PollUntil(
            [&] {
                std::vector<uint8_t> now = Signature(Shot(), kDrawingArea);
                bool same = now == last;
                last = now;
                return same;
            },
            timeout);
    }

    PrivateXServer m_server;
    ChildProcess m_program;
    std::string m_window;
    int32 m_sceneRow = 0;  ///< the list row shown, as far as GoToScene moved it
};

TEST_F(TestbedWindow, OpensOneWindowOf1152By720TitledWithTheEngineVersion) {
    int status = 0;
    std::string name = RunCommand("xdotool getwindowname " + m_window, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(name, "Pivex Version 2.3.0\n");

    std::string info = RunCommand("xwininfo -id " + m_window, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(info.find("Width: 1152\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 720\n"), std::string::npos) << info;

    std::string wmName = RunCommand("xprop -id " + m_window + " WM_NAME", &status);
    EXPECT_NE(wmName.find("\"Pivex Version 2.3.0\""), std::string::npos) << wmName;

    // It opens on the race, which has read its track from the working directory.
    EXPECT_EQ(std::string(g_testEntries[0].name), "Top-down car race");
    std::string output = m_program.Output();
    EXPECT_EQ(output.find("Could not open file racetrack.json"), std::string::npos) << output;
    EXPECT_NE(output.find("Note: world is set to use warm starting."), std::string::npos) << output;
}

TEST_F(TestbedWindow, ScreenshotShowsThePanelAtTheRightEdgeAndShapesInTheDrawingArea) {
    GoToScene("Tumbler");
    Key("Home");
    Image start = Shot();
    ASSERT_TRUE(PanelShown(start));
    // The drawing area ends where the panel begins.
    Region lastDrawingColumn = {kWidth - kPanelWidth - 2, 0, kWidth - kPanelWidth, kHeight};
    EXPECT_EQ(CountColor(start, lastDrawingColumn, kPanelBackground, 2), 0);
    EXPECT_GT(CountColor(start, kTitleArea, kTextColor), 30) << "the title line";
    // The tumbler's spinning box.
    EXPECT_GT(CountColor(start, kDrawingArea, kAwakeOutline), 100);

    // A picture of the landed pyramid, with statistics on.
    ClickPanel(PanelItem::Statistics);
    PointAtDrawingArea();
    GoToScene("Pyramid");
    Region aboveApex = AroundWorld(pvVec2(-1.0f, 23.5f), 2.5f);
    Region body = AroundWorld(pvVec2(0.0f, 10.0f), 10.0f);
    EXPECT_TRUE(PollUntil(
        [&] {
            Image image = Shot();
            return CountColor(image, aboveApex, kAwakeOutline) == 0 && CountColor(image, body, kAwakeOutline) > 2000;
        },
        60.0))
        << "the pyramid lands";
    Image full = Shot();
    EXPECT_TRUE(PanelShown(full));
    EXPECT_GT(CountColor(full, kFirstLineArea, kTextColor), 20) << "the first statistics line";
    EXPECT_TRUE(SaveWindowPng(m_window, TESTBED_SCREENSHOT));
}

TEST_F(TestbedWindow, PKeyPausesAndTheSceneStopsMoving) {
    GoToScene("Tumbler");
    Key("Home");
    // The spawn point of the tumbler's boxes changes even while paused; leave it out.
    Region spawn = AroundWorld(pvVec2(0.0f, 10.0f), 0.6f);
    std::vector<uint8_t> before = Signature(Shot(), kDrawingArea, &spawn);
    ASSERT_TRUE(PollUntil([&] { return Signature(Shot(), kDrawingArea, &spawn) != before; }, 30.0))
        << "the scene moves";
    EXPECT_FALSE(PausedShown(Shot()));

    Key("p");
    ASSERT_TRUE(PollUntil([&] { return PausedShown(Shot()); }, 30.0)) << "****PAUSED**** appears";
    std::vector<uint8_t> paused = Signature(Shot(), kDrawingArea, &spawn);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Signature(Shot(), kDrawingArea, &spawn), paused) << "screenshot " << i;
    }

    Key("p");
    EXPECT_TRUE(PollUntil([&] { return Signature(Shot(), kDrawingArea, &spawn) != paused; }, 30.0))
        << "moving again";
    EXPECT_FALSE(PausedShown(Shot()));
}

TEST_F(TestbedWindow, BracketsSwitchScenesAndTheTitleLineChanges) {
    Region list = {kWidth - kPanelWidth, PanelItemRect(PanelItem::TestList).y, kWidth,
                   PanelItemRect(PanelItem::TestList).y + PanelItemRect(PanelItem::TestList).height};
    Image first = Shot();
    std::vector<uint8_t> title0 = TitleSignature(first);
    std::vector<uint8_t> list0 = Signature(first, list);

    Key("bracketright");
    ASSERT_TRUE(WaitForTitle(title0, false));
    std::vector<uint8_t> title1 = TitleSignature(Shot());
    EXPECT_NE(Signature(Shot(), list), list0) << "the list shows the new selection";

    Key("bracketleft");
    ASSERT_TRUE(WaitForTitle(title0, true)) << "back on the first scene";
    EXPECT_EQ(Signature(Shot(), list), list0);

    // '[' on the first row wraps to the last; ']' comes back.
    Key("bracketleft");
    ASSERT_TRUE(WaitForTitle(title0, false));
    std::vector<uint8_t> titleLast = TitleSignature(Shot());
    EXPECT_NE(titleLast, title1);
    Key("bracketright");
    EXPECT_TRUE(WaitForTitle(title0, true));

    // Picking the second row in the list shows the same title as ']'.
    int x, y;
    PanelListRowClickPoint(1, kWidth, &x, &y);
    Click(x, y);
    EXPECT_TRUE(WaitForTitle(title1, true)) << "list row 1 selected by a click";
}

TEST_F(TestbedWindow, LeftDragMovesABox) {
    GoToScene("Vertical Stack");
    ASSERT_TRUE(WaitForRest(60.0)) << "the stacks settle and sleep";

    // The top box of the column at x = -10: first lit pixel from the top in that column.
    int columnX, unusedY;
    ToPixel(pvVec2(-10.0f, 0.0f), &columnX, &unusedY);
    auto topOfColumn = [&](const Image& image) {
        for (int y = 40; y < kHeight; ++y) {
            const uint8_t* p = image.Pixel(columnX, y);
            if (p[0] > 20 || p[1] > 20 || p[2] > 20) {
                return y;
            }
        }
        return kHeight;
    };
    int top = topOfColumn(Shot());
    ASSERT_LT(top, kHeight - 100) << "a stack stands in the column";

    pvVec2 target(-22.0f, 32.0f);
    Region around = AroundWorld(target, 1.5f);
    ASSERT_EQ(CountColor(Shot(), around, kAwakeOutline), 0) << "the sky is empty there";

    int tx, ty;
    ToPixel(target, &tx, &ty);
    MoveTo(columnX, top + 6);
    Xdo("mousedown 1");
    MoveTo(tx, ty);
    bool arrived = PollUntil([&] { return CountColor(Shot(), around, kAwakeOutline) > 20; }, 30.0);
    Image dragging = Shot();
    Xdo("mouseup 1");
    ASSERT_TRUE(arrived) << "the grabbed box follows the pointer";
    EXPECT_GT(CountColor(dragging, around, kGrabPoint), 0) << "the mouse joint's target point";
    EXPECT_GT(topOfColumn(dragging), top + 10) << "the column lost its top box";
}

TEST_F(TestbedWindow, ShiftDragLaunchesABombAwayFromTheRelease) {
    GoToScene("Tumbler");
    Key("Home");
    pvVec2 spawn(-25.0f, 35.0f);
    int sx, sy, rx, ry;
    ToPixel(spawn, &sx, &sy);
    ToPixel(spawn + pvVec2(-1.0f, 0.0f), &rx, &ry);

    MoveTo(sx, sy);
    Xdo("keydown shift");
    Xdo("mousedown 1");
    MoveTo(rx, ry);
    Region aim = AroundWorld(spawn, 1.5f);
    bool aiming = PollUntil(
        [&] {
            Image image = Shot();
            return CountColor(image, aim, kAimPoint, 10) > 0 && CountColor(image, aim, kAimLine, 10) > 0;
        },
        30.0);
    Xdo("mouseup 1");
    Xdo("keyup shift");
    ASSERT_TRUE(aiming) << "the blue spawn point and the grey aim line show while aiming";

    // The bomb flies right at 30 m/s: look for it in the sky right of the spawn point.
    int x0, y0, x1, y1;
    ToPixel(pvVec2(-26.0f, 37.0f), &x0, &y0);
    ToPixel(pvVec2(12.0f, 25.0f), &x1, &y1);
    Region sky = {x0, y0, x1, y1};
    std::vector<double> centres;
    PollUntil(
        [&] {
            Image image = Shot();
            double sum = 0.0;
            int n = 0;
            for (int y = sky.y0; y < sky.y1; ++y) {
                for (int x = sky.x0; x < sky.x1; ++x) {
                    if (Matches(image.Pixel(x, y), kAwakeOutline, 3)) {
                        sum += x;
                        ++n;
                    }
                }
            }
            if (n > 5) {
                centres.push_back(sum / n);
            }
            return centres.size() >= 2;
        },
        30.0);
    ASSERT_GE(centres.size(), 1u) << "a bomb appears";
    if (centres.size() >= 2) {
        EXPECT_GT(centres.back(), centres.front()) << "it moves away from the release point";
    }
}

// Shortcuts reach the shell with the pointer over the panel, also right after a click in the
// list; only a field being typed into keeps the keys, and takes what is typed.
TEST_F(TestbedWindow, KeysOverThePanelReachTheShellUnlessAFieldIsBeingEdited) {
    std::vector<uint8_t> title0 = TitleSignature(Shot());
    Key("bracketleft");  // the last scene, which prints no lines of its own
    ASSERT_TRUE(WaitForTitle(title0, false));
    ASSERT_FALSE(PausedShown(Shot()));

    // Below the buttons the panel is empty; 'p' there pauses and resumes all the same.
    MoveTo(kWidth - kPanelWidth / 2, kHeight - 10);
    Key("p");
    EXPECT_TRUE(PollUntil([&] { return PausedShown(Shot()); }, 30.0)) << "'p' over the panel pauses";
    Key("p");
    EXPECT_TRUE(PollUntil([&] { return !PausedShown(Shot()); }, 30.0)) << "and resumes";

    // A click into the "Hertz" field starts editing it (the field shows its text selected):
    // 'p' is no number and pauses nothing, the digits go into the field, and Enter ends the
    // editing with the typed value. Enter is taken at the next frame the panel gets, so 'p' is
    // pressed until it pauses.
    const Region hertz = PanelRegion(PanelItem::Hertz);
    const std::vector<uint8_t> idle = Signature(Shot(), hertz);
    ClickPanel(PanelItem::Hertz);
    ASSERT_TRUE(PollUntil([&] { return Signature(Shot(), hertz) != idle; }, 30.0)) << "the field is being edited";
    Key("p");
    Key("3");
    Key("0");
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(PausedShown(Shot())) << "screenshot " << i;
    }
    Key("Return");
    bool paused = false;
    for (int attempt = 0; attempt < 10 && !paused; ++attempt) {
        Key("p");
        paused = PollUntil([&] { return PausedShown(Shot()); }, 3.0);
    }
    EXPECT_TRUE(paused) << "after Enter 'p' is a shortcut again";
    EXPECT_NE(Signature(Shot(), hertz), idle) << "the field shows the typed value";

    // The pointer stays on the list after picking a scene there; Esc still ends the program.
    int x, y;
    PanelListRowClickPoint(1, kWidth, &x, &y);
    Click(x, y);
    Key("Escape");
    ASSERT_TRUE(m_program.WaitExit(30.0));
    EXPECT_EQ(m_program.ExitStatus(), 0) << m_program.Output();
}

TEST_F(TestbedWindow, CyclingEverySceneWithEveryDrawSwitchOnNeverCrashes) {
    const PanelItem switches[] = {
        PanelItem::AABBs,           PanelItem::ContactPoints,    PanelItem::ContactNormals,
        PanelItem::ContactImpulses, PanelItem::FrictionImpulses, PanelItem::CenterOfMasses,
        PanelItem::Statistics,      PanelItem::Profile};
    auto checkBox = [](PanelItem item) {
        PanelRect r = PanelItemRect(item);
        int left = kWidth - kPanelWidth + r.x;
        return Region{left, r.y, left + r.height, r.y + r.height};
    };
    Image before = Shot();
    EXPECT_GT(CountColor(before, checkBox(PanelItem::Shapes), kCheckMark, 12), 0) << "Shapes starts ticked";
    for (PanelItem item : switches) {
        EXPECT_EQ(CountColor(before, checkBox(item), kCheckMark, 12), 0);
        ClickPanel(item);
    }
    ASSERT_TRUE(PollUntil(
        [&] {
            Image image = Shot();
            for (PanelItem item : switches) {
                if (CountColor(image, checkBox(item), kCheckMark, 12) == 0) {
                    return false;
                }
            }
            return true;
        },
        30.0))
        << "every draw check box is ticked";
    PointAtDrawingArea();

    const int32 sceneCount = CountTestEntries(g_testEntries);
    for (int32 i = 0; i < sceneCount; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> title = TitleSignature(Shot());
        Key("bracketright");
        ASSERT_TRUE(WaitForTitle(title, false)) << m_program.Output();
        // Let the scene run a while; the program must stay up.
        EXPECT_FALSE(m_program.WaitExit(2.0)) << m_program.Output();
    }
    Key("Escape");
    ASSERT_TRUE(m_program.WaitExit(30.0));
    EXPECT_EQ(m_program.ExitStatus(), 0) << m_program.Output();
}

// Without a display the program ended with freeglut's message alone; it now says what to do.
TEST(TestbedWithoutADisplay, EndsWithStatusOneAndAHintToUseAVirtualDisplay) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    ChildProcess program;
    ASSERT_TRUE(program.Spawn({TESTBED_PROGRAM},
                              {"DISPLAY=", std::string("ASAN_OPTIONS=") +
                                               (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                                               "detect_leaks=0"}));
    ASSERT_TRUE(program.WaitExit(30.0));
    EXPECT_EQ(program.ExitStatus(), 1);
    const std::string out = program.Output();
    EXPECT_NE(out.find("failed to open display"), std::string::npos) << out;
    EXPECT_NE(out.find("xvfb-run -a build/testbed/testbed"), std::string::npos) << out;
}

TEST_F(TestbedWindow, EscapeEndsTheProgramWithStatusZero) {
    Key("Escape");
    ASSERT_TRUE(m_program.WaitExit(30.0));
    EXPECT_TRUE(m_program.Exited());
    EXPECT_EQ(m_program.TermSignal(), 0);
    EXPECT_EQ(m_program.ExitStatus(), 0) << m_program.Output();
}

TEST_F(TestbedWindow, QuitButtonEndsTheProgramWithStatusZero) {
    ClickPanel(PanelItem::Quit);
    ASSERT_TRUE(m_program.WaitExit(30.0));
    EXPECT_EQ(m_program.ExitStatus(), 0) << m_program.Output();
}

}  // namespace
