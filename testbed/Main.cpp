// The testbed program: one window with a drawing area and the control panel, a 16 ms
// timer that redraws it, and the key and mouse map. Each redraw steps and draws the
// running scene once; a scene picked in the list replaces the running one at the end
// of the frame.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "Panel.h"
#include "Settings.h"
#include "ShellLogic.h"
#include "Test.h"
#include "TestRegistry.h"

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

// Deletes the old scene before the new one is built, so the two never exist together. Needs entry
// to be set. Zoom and center stay, unlike on a change of scene.
void RestartTest() {
    delete test;
    test = entry->createFcn();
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
    // Overwritten every frame, so a value stored in settings.hertz elsewhere lasts only until
    // here.
    settings.hertz = settingsHz;

    // The step gets the settings by pointer and can move the center; the projection is rebuilt
    // only if it did.
    pvVec2 oldCenter = settings.viewCenter;
    test->Step(&settings);
    if (oldCenter.x != settings.viewCenter.x || oldCenter.y != settings.viewCenter.y) {
        ApplyView();
    }

    test->DrawTitle(5, 15, entry->name);

    // The panel's callbacks run inside PanelDraw. Restart deletes the scene there, so this must
    // come after the last use of test in Step and DrawTitle.
    PanelDraw();
    PanelRender();

    glutSwapBuffers();

    // Switching here, after the buffers are swapped, means that no scene method is running when
    // the old scene is deleted. The new scene starts at zoom 1 and center (0, 20), while the first
    // scene of a run starts at zoom 4.
    if (testSelection != testIndex) {
        testIndex = testSelection;
        delete test;
        entry = g_testEntries + testIndex;
        test = entry->createFcn();
        viewZoom = 1.0f;
        settings.viewCenter.Set(0.0f, 20.0f);
        ApplyView();
    }
}

void Keyboard(unsigned char key, int x, int y) {
    PV_NOT_USED(y);
    int32 modifiers = glutGetModifiers();
    bool toPanel = PanelCovers(x, width) || PanelIsBusy();
    // Remembered so that KeyboardUp sends the release to the same side, even if the pointer has
    // crossed the panel's edge by then. The panel is fed the key in both cases.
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
            // Only the request changes here; the scene itself is replaced at the end of the next
            // redraw.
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
    PanelSpecialKey(key, true, glutGetModifiers());
    if (PanelCovers(x, width) || PanelIsBusy()) {
        return;
    }
    PV_NOT_USED(y);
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

// A GLUT timer fires once, so it arms itself again. The window is selected first because
// glutPostRedisplay acts on the current window.
void Timer(int) {
    glutSetWindow(mainWindow);
    glutPostRedisplay();
    glutTimerFunc(kFrameMilliseconds, Timer, 0);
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

}  // namespace

int main(int argc, char** argv) {
    testCount = CountTestEntries(g_testEntries);
    testIndex = ClampSelection(testIndex, testCount);
    testSelection = testIndex;
    if (testCount == 0) {
        return 0;
    }

    entry = g_testEntries + testIndex;
    // The first scene is built before glutInit, so its constructor runs without a GL context.
    // Later scenes are built with one.
    test = entry->createFcn();

    glutInit(&argc, argv);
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
    // Needs the GL context of the window made above. The display callback is already registered,
    // but it runs only from glutMainLoop, so no panel frame starts before this call. The bindings
    // are copied, and they point at variables that live as long as the program.
    PanelCreate(bindings);

    glutTimerFunc(kFrameMilliseconds, Timer, 0);
    glutMainLoop();
    return 0;
}
