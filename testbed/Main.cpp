// The testbed program: one window with a drawing area and the control panel, a 16 ms
// timer that redraws it, and the key and mouse map. Each redraw steps and draws the
// running scene once; a scene picked in the list replaces the running one at the end
// of the frame. Beside the specified shell: F2 saves the running world, F3 the drawing
// area, and the options of CommandLine.h start on a scene or a saved world and take a
// picture for scripts.
#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Panel.h"
#include "ProfileHistory.h"
#include "SceneFiles.h"
#include "Screenshot.h"
#include "Settings.h"
#include "ShellLogic.h"
#include "Test.h"
#include "TestRegistry.h"
#include "ViewerScene.h"
#include "common/pvTimer.h"

namespace {

// [SECTION] Shell state

Settings settings;
// Window size in pixels, replaced by Resize. The handlers pass width to PanelCovers, so it must
// follow the real window for clicks to reach the right side.
int32 width = 1152;
int32 height = 720;
// The Hertz spinner edits this variable, and SimulationLoop copies it into settings.hertz before
// every step.
float32 settingsHz = 60.0f;
float32 viewZoom = 4.0f;
int32 testCount = 0;
// testIndex is the scene that is running and testSelection the one asked for. The list and the
// keys '[' and ']' write only testSelection; SimulationLoop makes the two equal again.
int32 testIndex = 0;
int32 testSelection = 0;
TestEntry* entry = nullptr;
Test* test = nullptr;
int mainWindow = 0;
bool rMouseDown = false;
pvVec2 lastp(0.0f, 0.0f);
// The viewport last set by ApplyView. Mouse positions are converted with these values, so they
// match what is on screen.
int32 tx = 0, ty = 0, tw = 1, th = 1;

// Which buttons and keys were pressed for the panel: their releases go there too.
bool panelButton[3] = {false, false, false};
bool panelKey[256] = {};

constexpr unsigned int kFrameMilliseconds = 16;

// [SECTION] Tools state

ShellOptions options;
// The --scene-file viewer's row: not part of the list, so testIndex is -1 while it runs.
TestEntry viewerEntry = {nullptr, ViewerScene::Create};
ProfileHistory profileHistory;
TitleNotice titleNotice;
bool shotWanted = false;
int32 framesDrawn = 0;
int exitStatus = 0;

// [SECTION] View

Viewport CurrentViewport() {
    Viewport viewport;
    viewport.x = tx;
    viewport.y = ty;
    viewport.width = tw;
    viewport.height = th;
    return viewport;
}

// Rebuilds the GL viewport and projection from the window size, view center and zoom. Call it
// after changing any of these, or the picture and ConvertScreenToWorld disagree. It leaves
// GL_PROJECTION as the matrix mode, so SimulationLoop selects GL_MODELVIEW itself.
void ApplyView() {
    Viewport viewport = DrawingViewport(width, height);
    tx = viewport.x;
    ty = viewport.y;
    tw = viewport.width;
    th = viewport.height;
    glViewport(tx, ty, tw, th);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    pvVec2 lower, upper;
    ViewBounds(settings.viewCenter, viewZoom, viewport, &lower, &upper);
    gluOrtho2D(lower.x, upper.x, lower.y, upper.y);
}

pvVec2 ConvertScreenToWorld(int32 x, int32 y) {
    return ScreenToWorld(x, y, settings.viewCenter, viewZoom, CurrentViewport());
}

void RestartTest() {
    delete test;
    test = entry->createFcn();
    profileHistory.Clear();
}

// [SECTION] Tools

// F2: the running world as the next pivex-scene-NNN.json in the working directory.
void SaveWorld() {
    std::string name, error;
    if (SaveWorldDocument(test->GetWorld(), ".", &name, &error)) {
        titleNotice.Show("Saved " + name, glutGet(GLUT_ELAPSED_TIME));
    } else {
        titleNotice.Show("Could not save the world: " + error, glutGet(GLUT_ELAPSED_TIME));
    }
}

// Keys the shell's own map leaves unused; true when the key was one of them.
bool ToolKey(int key) {
    switch (key) {
        case GLUT_KEY_F2:
            SaveWorld();
            return true;
        case GLUT_KEY_F3:
            shotWanted = true;
            return true;
        default:
            return false;
    }
}

// The save notice, on the title line after the title.
void DrawNotice() {
    const char* text = titleNotice.Text(glutGet(GLUT_ELAPSED_TIME));
    if (text != nullptr) {
        int32 x = 5 + 8 * (int32(std::strlen(entry->name)) + 3);
        test->DrawTitle(x, 15, text);
    }
}

// Pictures of the frame just drawn: F3's numbered one, and the one --screenshot asks for.
void TakePictures() {
    if (shotWanted) {
        shotWanted = false;
        std::string png, name, error;
        if (!EncodePng(ReadDrawingArea(CurrentViewport()), &png)) {
            titleNotice.Show("Could not read the drawing area", glutGet(GLUT_ELAPSED_TIME));
        } else if (WriteNumberedFile(".", "pivex-shot-", ".png", png, &name, &error)) {
            titleNotice.Show("Saved " + name, glutGet(GLUT_ELAPSED_TIME));
        } else {
            titleNotice.Show("Could not save the picture: " + error, glutGet(GLUT_ELAPSED_TIME));
        }
    }
    if (!options.screenshot.empty() && framesDrawn == options.frames) {
        std::string png, error;
        if (!EncodePng(ReadDrawingArea(CurrentViewport()), &png)) {
            std::fprintf(stderr, "testbed: could not read the drawing area\n");
            exitStatus = 1;
        } else if (!WriteWholeFile(options.screenshot, png, &error)) {
            std::fprintf(stderr, "testbed: could not write %s: %s\n", options.screenshot.c_str(), error.c_str());
            exitStatus = 1;
        }
    }
}

// [SECTION] Callbacks

void Resize(int32 w, int32 h) {
    width = w;
    height = h;
    ApplyView();
}

void SimulationLoop() {
    PanelNewFrame(width, height);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    test->SetTextLine(30);
    settings.hertz = settingsHz;

    pvTimer frameTimer;
    pvVec2 oldCenter = settings.viewCenter;
    test->Step(&settings);
    if (oldCenter.x != settings.viewCenter.x || oldCenter.y != settings.viewCenter.y) {
        ApplyView();
    }

    test->DrawTitle(5, 15, entry->name);
    DrawNotice();

    // Drawing time: the frame so far outside the world's own step.
    pvWorld* world = test->GetWorld();
    const pvProfile& profile = world->GetProfile();
    profileHistory.Add(profile, frameTimer.GetMilliseconds() - profile.step, world->GetBodyCount(),
                       world->GetContactCount(), world->GetJointCount());
    ++framesDrawn;
    TakePictures();

    PanelDraw();
    PanelRender();

    glutSwapBuffers();

    if (options.exitAfter && framesDrawn >= options.frames) {
        std::exit(exitStatus);
    }

    if (testSelection != testIndex) {
        testIndex = testSelection;
        delete test;
        entry = g_testEntries + testIndex;
        test = entry->createFcn();
        profileHistory.Clear();
        viewZoom = 1.0f;
        settings.viewCenter.Set(0.0f, 20.0f);
        ApplyView();
    }
}

void Keyboard(unsigned char key, int x, int y) {
    PV_NOT_USED(x);
    PV_NOT_USED(y);
    int32 modifiers = glutGetModifiers();
    // Shortcuts work with the pointer over the panel too; only a field being typed into keeps them.
    bool toPanel = PanelEditsText();
    panelKey[key] = toPanel;
    PanelKey(key, true, modifiers);
    if (toPanel) {
        return;
    }

    switch (key) {
        case 27:
            std::exit(0);

        case 'z':
            viewZoom = ZoomOutStep(viewZoom);
            ApplyView();
            break;

        case 'x':
            viewZoom = ZoomInStep(viewZoom);
            ApplyView();
            break;

        case 'r':
            RestartTest();
            break;

        case ' ':
            if (test != nullptr) {
                test->LaunchBomb();
            }
            break;

        case 'p':
            settings.pause = !settings.pause;
            break;

        case '[':
            testSelection = PreviousSelection(testSelection, testCount);
            PanelSync();
            break;

        case ']':
            testSelection = NextSelection(testSelection, testCount);
            PanelSync();
            break;

        default:
            if (test != nullptr) {
                test->Keyboard(key);
            }
    }
}

void KeyboardUp(unsigned char key, int x, int y) {
    PV_NOT_USED(x);
    PV_NOT_USED(y);
    PanelKey(key, false, glutGetModifiers());
    if (panelKey[key]) {
        panelKey[key] = false;
        return;
    }
    if (test != nullptr) {
        test->KeyboardUp(key);
    }
}

void KeyboardSpecial(int key, int x, int y) {
    PV_NOT_USED(x);
    PV_NOT_USED(y);
    PanelSpecialKey(key, true, glutGetModifiers());
    if (PanelEditsText()) {
        return;
    }
    if (ToolKey(key)) {
        return;
    }
    if (ApplySpecialKey(key, &settings.viewCenter, &viewZoom)) {
        ApplyView();
    }
}

void KeyboardSpecialUp(int key, int x, int y) {
    PV_NOT_USED(x);
    PV_NOT_USED(y);
    PanelSpecialKey(key, false, glutGetModifiers());
}

// Maps a button to its slot in panelButton, or to -1 for buttons that neither the scene nor the
// view handles.
int ButtonIndex(int button) {
    switch (button) {
        case GLUT_LEFT_BUTTON:
            return 0;
        case GLUT_RIGHT_BUTTON:
            return 1;
        case GLUT_MIDDLE_BUTTON:
            return 2;
        default:
            return -1;
    }
}

void Mouse(int32 button, int32 state, int32 x, int32 y) {
    int32 modifiers = glutGetModifiers();
    PanelMouseButton(button, state == GLUT_DOWN, x, y, modifiers);

    int index = ButtonIndex(button);
    if (index < 0) {
        return;
    }
    if (state == GLUT_DOWN) {
        // The press decides who owns the button until its release. A press on the panel that is
        // dragged to x = 100 and let go there still ends in the panel, and the scene sees neither
        // event.
        panelButton[index] = PanelCovers(x, width) || PanelIsBusy();
    }
    // Read before the flag is cleared, so that the release itself still counts as the panel's.
    bool toPanel = panelButton[index];
    if (state == GLUT_UP) {
        panelButton[index] = false;
    }
    if (toPanel) {
        return;
    }

    if (button == GLUT_LEFT_BUTTON) {
        pvVec2 p = ConvertScreenToWorld(x, y);
        if (state == GLUT_DOWN) {
            if (IsShiftOnly(modifiers)) {
                test->ShiftMouseDown(p);
            } else {
                test->MouseDown(p);
            }
        }
        if (state == GLUT_UP) {
            test->MouseUp(p);
        }
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) {
            lastp = ConvertScreenToWorld(x, y);
            rMouseDown = true;
        }
        if (state == GLUT_UP) {
            rMouseDown = false;
        }
    }
}

void MouseMotion(int32 x, int32 y) {
    PanelMouseMove(x, y);
    // A drag that started on the panel stays the panel's.
    if (panelButton[0] || panelButton[1] || panelButton[2]) {
        return;
    }

    pvVec2 p = ConvertScreenToWorld(x, y);
    test->MouseMove(p);

    if (rMouseDown) {
        pvVec2 diff = p - lastp;
        settings.viewCenter.x -= diff.x;
        settings.viewCenter.y -= diff.y;
        ApplyView();
        // Converted again because moving the center changed what this pixel maps to. If lastp is
        // (10, 5) and p is (12, 5), the center moves by -2 and the pixel reads 10 again; keeping
        // 12 would make the next event pull the view back.
        lastp = ConvertScreenToWorld(x, y);
    }
}

// Unlike keys and buttons, a wheel step goes to one side only: the panel or the zoom.
void MouseWheel(int wheel, int direction, int x, int y) {
    PV_NOT_USED(wheel);
    if (PanelCovers(x, width) || PanelIsBusy()) {
        PanelMouseWheel(direction, x, y);
        return;
    }
    viewZoom = WheelZoom(viewZoom, direction);
    ApplyView();
}

void Timer(int) {
    glutSetWindow(mainWindow);
    glutPostRedisplay();
    // The frames a script asked for run as fast as they can be drawn; the time step
    // stays 1 / hertz whatever the pace.
    bool scripted = options.Scripted() && framesDrawn < options.frames;
    glutTimerFunc(scripted ? 0 : kFrameMilliseconds, Timer, 0);
}

void Pause(int) { settings.pause = !settings.pause; }

// Also turns pause on, so a click while the scene is running leaves it paused.
void SingleStep(int) {
    settings.pause = 1;
    settings.singleStep = 1;
}

void Restart(int) {
    RestartTest();
    ApplyView();
}

void Exit(int code) { std::exit(code); }

// freeglut ends the program on an error, after this prints its message. On a machine without X
// the first error is the display that cannot be opened, which gets a hint on what to do.
void GlutError(const char* format, va_list arguments) {
    char message[512];
    std::vsnprintf(message, sizeof(message), format, arguments);
    std::fprintf(stderr, "freeglut (testbed): %s\n", message);
    if (std::strstr(message, "display") != nullptr) {
        std::fputs("testbed: no X display; set DISPLAY, or run the testbed on a virtual display: "
                   "xvfb-run -a build/testbed/testbed\n",
                   stderr);
    }
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!ParseShellOptions(argc, argv, g_testEntries, &options, &error)) {
        std::fprintf(stderr, "testbed: %s\n%s", error.c_str(), ShellUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(ShellUsage(), stdout);
        return 0;
    }

    testCount = CountTestEntries(g_testEntries);
    if (options.sceneRow >= 0) {
        testIndex = options.sceneRow;
    }
    testIndex = ClampSelection(testIndex, testCount);
    testSelection = testIndex;
    if (testCount == 0) {
        return 0;
    }

    if (!options.sceneFile.empty()) {
        ViewerScene::SetDocument(options.sceneFile);
        viewerEntry.name = ViewerScene::Document().c_str();
        entry = &viewerEntry;
        testIndex = -1;
        testSelection = -1;
    } else {
        entry = g_testEntries + testIndex;
    }
    test = entry->createFcn();
    if (options.sceneRow >= 0 || !options.sceneFile.empty()) {
        // Picked by name, the scene starts with the view a pick in the list gives it.
        viewZoom = 1.0f;
    }

    // freeglut gets every argument that is not the testbed's own.
    std::vector<char*> glutArgs;
    for (std::string& arg : options.passOn) {
        glutArgs.push_back(&arg[0]);
    }
    glutArgs.push_back(nullptr);
    int glutArgc = int(glutArgs.size()) - 1;
    glutInitErrorFunc(GlutError);
    glutInit(&glutArgc, glutArgs.data());
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(width, height);
    char title[32];
    std::snprintf(title, sizeof(title), "Pivex Version %d.%d.%d", pv_version.major, pv_version.minor,
                  pv_version.revision);
    mainWindow = glutCreateWindow(title);

    glutDisplayFunc(SimulationLoop);
    glutReshapeFunc(Resize);
    glutKeyboardFunc(Keyboard);
    glutSpecialFunc(KeyboardSpecial);
    glutSpecialUpFunc(KeyboardSpecialUp);
    glutMouseFunc(Mouse);
    glutMouseWheelFunc(MouseWheel);
    glutMotionFunc(MouseMotion);
    glutKeyboardUpFunc(KeyboardUp);

    PanelBindings bindings;
    bindings.settings = &settings;
    bindings.settingsHz = &settingsHz;
    bindings.testSelection = &testSelection;
    bindings.entries = g_testEntries;
    bindings.entryCount = testCount;
    bindings.pause = Pause;
    bindings.singleStep = SingleStep;
    bindings.restart = Restart;
    bindings.exit = Exit;
    bindings.profile = &profileHistory;
    PanelCreate(bindings);

    glutTimerFunc(kFrameMilliseconds, Timer, 0);
    glutMainLoop();
    return 0;
}
