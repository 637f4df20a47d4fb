/*
 * Draws the control panel with Dear ImGui at the right edge of the GLUT window and feeds it the
 * shell's input. Key and mouse callbacks put events into a queue between frames; PanelNewFrame
 * moves one frame's share into the library, PanelDraw declares the controls, and PanelRender
 * issues the OpenGL calls. These three run in that order once per redraw, after a single
 * PanelCreate. The controls write straight into the shell's variables through the bound pointers,
 * and the buttons call back into the shell.
 */
#include "Panel.h"

#include <GL/freeglut.h>

#include <cctype>
#include <cfloat>
#include <cstdio>

#include "PanelInput.h"
#include "PanelLayout.h"
#include "ProfileHistory.h"
#include "Settings.h"
#include "ShellLogic.h"
#include "TestRegistry.h"
#include "backends/imgui_impl_opengl2.h"
#include "imgui.h"

namespace {

// A copy of the caller's struct, but its pointers still lead to the caller's variables, which must
// outlive the panel. PanelDraw uses settings and settingsHz without a null check; testSelection,
// profile and the button callbacks may be null.
PanelBindings g_bindings;
// Starts true so that the first frame centres a scene chosen on the command line; PanelDraw uses
// the request up.
bool g_scrollToSelection = true;
int g_lastFrameMs = 0;

// Special keys are stored after the 256 character codes in the key table.
constexpr int kSpecialBase = 256;

// Events wait in the queue until PanelNewFrame; g_input is the state it produces, kept from one
// frame to the next.
PanelInputQueue g_inputQueue;
PanelInputState g_input;

// Moves the layout cursor to a control's fixed place.
PanelRect Place(PanelItem item) {
    PanelRect r = PanelItemRect(item);
    ImGui::SetCursorPos(ImVec2(float(r.x), float(r.y)));
    return r;
}

// The clamp runs on every draw, not just after an edit, so a bound value that is out of range is
// corrected as soon as the panel is drawn. Typing 900 into Vel Iters, for example, stores 500.
void IntSpinner(PanelItem item, const char* label, int32* value, int32 low, int32 high) {
    PanelRect r = Place(item);
    ImGui::SetNextItemWidth(float(r.width));
    int v = *value;
    ImGui::InputInt(label, &v, 1, 10);
    *value = pvClamp(int32(v), low, high);
}

void FloatSpinner(PanelItem item, const char* label, float32* value, float32 low, float32 high) {
    PanelRect r = Place(item);
    ImGui::SetNextItemWidth(float(r.width));
    float v = *value;
    ImGui::InputFloat(label, &v, 1.0f, 10.0f, "%.1f");
    *value = pvClamp(float32(v), low, high);
}

// The flag is written only on a click, so a nonzero value other than 1 counts as on and stays as
// it is until toggled.
void CheckBox(PanelItem item, const char* label, int32* value) {
    Place(item);
    bool on = *value != 0;
    if (ImGui::Checkbox(label, &on)) {
        *value = on ? 1 : 0;
    }
}

// The callback runs in the middle of PanelDraw, with the panel's window still open. Its argument
// is 0, which the shell's Exit takes as the program's exit status.
void Button(PanelItem item, const char* label, void (*callback)(int32)) {
    PanelRect r = Place(item);
    if (ImGui::Button(label, ImVec2(float(r.width), float(r.height))) && callback != nullptr) {
        callback(0);
    }
}

// The "Draw" group: a titled frame around the ten draw check boxes.
void DrawGroupFrame() {
    PanelRect r = PanelItemRect(PanelItem::DrawGroup);
    // Draw lists take screen coordinates, unlike the cursor calls in Place, so the window position
    // and the scroll offset have to be applied by hand or the frame would stay put while the check
    // boxes scroll.
    ImVec2 origin = ImGui::GetWindowPos();
    origin.x += float(r.x) - ImGui::GetScrollX();
    origin.y += float(r.y) - ImGui::GetScrollY();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImU32 light = ImGui::GetColorU32(ImVec4(0.55f, 0.58f, 0.65f, 1.0f));
    ImU32 dark = ImGui::GetColorU32(ImVec4(0.08f, 0.09f, 0.11f, 1.0f));
    // The top edge sits 6 pixels down so that it runs behind the title text, not above it.
    ImVec2 a(origin.x, origin.y + 6.0f);
    ImVec2 b(origin.x + float(r.width), origin.y + float(r.height));
    // The dark copy, one pixel right and down, goes first so that the light frame lies on top of
    // it.
    list->AddRect(ImVec2(a.x + 1.0f, a.y + 1.0f), ImVec2(b.x + 1.0f, b.y + 1.0f), dark);
    list->AddRect(a, b, light);
    ImGui::SetCursorPos(ImVec2(float(r.x) + 8.0f, float(r.y)));
    ImGui::TextUnformatted("Draw");
}

// The "Profile" graphs: the solver switch, one line plot per timing over the frames held, each
// with its current, average and maximum value, and the world's counts. Collapsed at start.
void ProfileGraphs(const ProfileHistory* history, Settings* settings) {
    PanelRect r = Place(PanelItem::ProfileGraphs);
    // The label differs from the "Profile" check box's so that the two keep apart.
    if (history == nullptr || !ImGui::CollapsingHeader("Profile##graphs")) {
        return;
    }
    // Refers to the last item submitted, so nothing may be drawn between the header and this test.
    if (ImGui::IsItemToggledOpen()) {
        // Just opened at the foot of the panel: scroll the graphs into view (as far as
        // they reach); closing them again brings the panel back to its top.
        ImGui::SetScrollY(float(r.y) - 8.0f);
    }
    const float left = float(r.x);
    const float graphHeight = 36.0f;
    // How the islands are solved (pvWorld::SetSolverOrder), beside the timings it changes.
    if (settings != nullptr) {
        // A new line starts at the window's own padding, so the left edge is set again before each
        // item that begins one.
        ImGui::SetCursorPosX(left);
        bool colored = settings->coloredSolver != 0;
        if (ImGui::Checkbox("Coloured Solver", &colored)) {
            settings->coloredSolver = colored ? 1 : 0;
        }
        // The step's worker threads (pvWorld::SetThreadCount), beside the solver they speed up.
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90.0f);
        int threads = settings->threadCount;
        if (ImGui::SliderInt("Threads", &threads, 1, 8)) {
            // Ctrl+click turns the slider into a text field that accepts numbers outside 1 to 8,
            // hence the clamp.
            settings->threadCount = pvClamp(threads, 1, 8);
        }
    }
    ImGui::SetCursorPosX(left);
    ImGui::TextDisabled("ms: now [average] (max)");
    for (int32 i = 0; i < kProfileSeriesCount; ++i) {
        ProfileSeries series = ProfileSeries(i);
        ProfileStats stats = history->Stats(series);
        char values[64];
        std::snprintf(values, sizeof(values), "%.2f [%.2f] (%.2f)", double(stats.current), double(stats.average),
                      double(stats.maximum));
        ImGui::SetCursorPosX(left);
        ImGui::TextUnformatted(ProfileSeriesName(series));
        ImGui::SetCursorPosX(left);
        // All plots share the label "##graph"; the pushed index gives each its own identity. The
        // ring is passed unsorted, and RingOffset tells PlotLines at which element to start before
        // wrapping round.
        ImGui::PushID(i);
        // From 0 up, so that a flat line near the top is never mistaken for a slow frame.
        ImGui::PlotLines("##graph", history->Ring(series), history->Count(), history->RingOffset(), values, 0.0f,
                         FLT_MAX, ImVec2(float(r.width), graphHeight));
        ImGui::PopID();
    }
    ImGui::SetCursorPosX(left);
    ImGui::Text("bodies   %d", history->BodyCount());
    ImGui::SetCursorPosX(left);
    ImGui::Text("contacts %d", history->ContactCount());
    ImGui::SetCursorPosX(left);
    ImGui::Text("joints   %d", history->JointCount());
}

}  // namespace

// Call once, after the window exists and before the first PanelNewFrame: the clock read needs an
// initialised GLUT, and drawing needs the library context made here.
void PanelCreate(const PanelBindings& bindings) {
    g_bindings = bindings;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The testbed reads and writes no files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Each entry is an index into KeysDown, so it must equal the index PanelKey or PanelSpecialKey
    // queues for that key. Left arrow, GLUT code 100, becomes 256 + 100 = 356.
    io.KeyMap[ImGuiKey_Tab] = '\t';
    io.KeyMap[ImGuiKey_LeftArrow] = kSpecialBase + GLUT_KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = kSpecialBase + GLUT_KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = kSpecialBase + GLUT_KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = kSpecialBase + GLUT_KEY_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = kSpecialBase + GLUT_KEY_PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = kSpecialBase + GLUT_KEY_PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = kSpecialBase + GLUT_KEY_HOME;
    io.KeyMap[ImGuiKey_End] = kSpecialBase + GLUT_KEY_END;
    io.KeyMap[ImGuiKey_Insert] = kSpecialBase + GLUT_KEY_INSERT;
    io.KeyMap[ImGuiKey_Delete] = 127;
    io.KeyMap[ImGuiKey_Backspace] = 8;
    io.KeyMap[ImGuiKey_Space] = ' ';
    io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeyMap[ImGuiKey_Escape] = 27;
    io.KeyMap[ImGuiKey_KeyPadEnter] = 13;
    // Upper case because PanelKey folds letters that way; these six serve the text fields' select
    // all, copy, paste, cut, redo and undo.
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';

    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.WindowPadding = ImVec2(8.0f, 8.0f);
    style.FramePadding = ImVec2(4.0f, 3.0f);
    style.ItemSpacing = ImVec2(8.0f, 4.0f);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.17f, 0.19f, 0.24f, 1.0f);

    ImGui_ImplOpenGL2_Init();
    g_lastFrameMs = glutGet(GLUT_ELAPSED_TIME);
}

// The backend goes first because its shutdown still uses the context.
void PanelDestroy() {
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext();
}

void PanelNewFrame(int32 windowWidth, int32 windowHeight) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(pvMax(windowWidth, 1)), float(pvMax(windowHeight, 1)));
    int now = glutGet(GLUT_ELAPSED_TIME);
    int elapsed = now - g_lastFrameMs;
    // At least 1 ms, since the library asserts a positive time step and two redraws within the
    // same millisecond would give 0.
    io.DeltaTime = float(pvMax(elapsed, 1)) / 1000.0f;
    g_lastFrameMs = now;

    // Hands the library this frame's share of the queued input.
    g_inputQueue.NextFrame(&g_input);
    io.MousePos = ImVec2(float(g_input.x), float(g_input.y));
    for (int i = 0; i < kPanelButtonCount; ++i) {
        io.MouseDown[i] = g_input.buttons[i];
    }
    for (int i = 0; i < kPanelKeyCount; ++i) {
        io.KeysDown[i] = g_input.keys[i];
    }
    io.KeyCtrl = (g_input.modifiers & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (g_input.modifiers & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (g_input.modifiers & GLUT_ACTIVE_ALT) != 0;
    // Added, not assigned: the library clears the wheel itself at the end of its frame.
    io.MouseWheel += float(g_input.wheel);
    for (char c : g_input.characters) {
        // Without the cast, a character above 127 could be sign-extended into a huge code point;
        // 0xE9 has to arrive as 233.
        io.AddInputCharacter(static_cast<unsigned char>(c));
    }

    // The backend comes first: on its first call it builds the font texture that NewFrame relies
    // on.
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
}

// The shell steps the scene before this call, so changed settings act from the next frame, while a
// newly picked scene is loaded at the end of the current one.
void PanelDraw() {
    ImGuiIO& io = ImGui::GetIO();
    float windowWidth = io.DisplaySize.x;
    float windowHeight = io.DisplaySize.y;
    ImGui::SetNextWindowPos(ImVec2(windowWidth - float(kPanelWidth), 0.0f));
    ImGui::SetNextWindowSize(ImVec2(float(kPanelWidth), windowHeight));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##controls", nullptr, flags);

    Place(PanelItem::TestsLabel);
    ImGui::TextUnformatted("Tests");

    PanelRect list = Place(PanelItem::TestList);
    int32* selection = g_bindings.testSelection;
    if (ImGui::BeginListBox("##tests", ImVec2(float(list.width), float(list.height)))) {
        for (int32 i = 0; i < g_bindings.entryCount; ++i) {
            // A selection of -1, used while a scene file is being viewed, matches no row, so
            // nothing is highlighted.
            bool selected = selection != nullptr && *selection == i;
            ImGui::PushID(i);
            if (ImGui::Selectable(g_bindings.entries[i].name, selected) && selection != nullptr) {
                *selection = i;
            }
            if (selected && g_scrollToSelection) {
                ImGui::SetScrollHereY(0.5f);
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    // Cleared after one pass, or the list would jump back to the selected row each frame and could
    // not be scrolled by hand.
    g_scrollToSelection = false;

    Place(PanelItem::Separator);
    ImGui::Separator();

    Settings* s = g_bindings.settings;
    IntSpinner(PanelItem::VelIters, "Vel Iters", &s->velIters, 1, 500);
    IntSpinner(PanelItem::PosIters, "Pos Iters", &s->posIters, 0, 100);
    // Bound to a separate variable, which the shell copies into settings.hertz before each step.
    FloatSpinner(PanelItem::Hertz, "Hertz", g_bindings.settingsHz, 5.0f, 200.0f);

    CheckBox(PanelItem::Sleep, "Sleep", &s->enableSleep);
    CheckBox(PanelItem::WarmStarting, "Warm Starting", &s->enableWarmStarting);
    CheckBox(PanelItem::TimeOfImpact, "Time of Impact", &s->enableTimeOfImpact);
    CheckBox(PanelItem::SubStepping, "Sub-Stepping", &s->enableSubStepping);

    DrawGroupFrame();
    CheckBox(PanelItem::Shapes, "Shapes", &s->drawShapes);
    CheckBox(PanelItem::Joints, "Joints", &s->drawJoints);
    CheckBox(PanelItem::AABBs, "AABBs", &s->drawAABBs);
    CheckBox(PanelItem::ContactPoints, "Contact Points", &s->drawContactPoints);
    CheckBox(PanelItem::ContactNormals, "Contact Normals", &s->drawContactNormals);
    CheckBox(PanelItem::ContactImpulses, "Contact Impulses", &s->drawContactImpulses);
    CheckBox(PanelItem::FrictionImpulses, "Friction Impulses", &s->drawFrictionImpulses);
    CheckBox(PanelItem::CenterOfMasses, "Center of Masses", &s->drawCenterOfMasses);
    CheckBox(PanelItem::Statistics, "Statistics", &s->drawStatistics);
    CheckBox(PanelItem::Profile, "Profile", &s->drawProfile);

    Button(PanelItem::Pause, "Pause", g_bindings.pause);
    Button(PanelItem::SingleStep, "Single Step", g_bindings.singleStep);
    Button(PanelItem::Restart, "Restart", g_bindings.restart);
    Button(PanelItem::Quit, "Quit", g_bindings.exit);

    ProfileGraphs(g_bindings.profile, g_bindings.settings);

    // Keeps the bottom margin inside the scrollable content when the window is short.
    float bottom = pvMax(float(PanelContentHeight()), ImGui::GetCursorPosY() + 8.0f);
    ImGui::SetCursorPos(ImVec2(0.0f, bottom));
    ImGui::Dummy(ImVec2(1.0f, 1.0f));
    ImGui::End();
}

// Draws into the current back buffer, so it must come before the buffer swap.
void PanelRender() {
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

// Call after changing the selection from outside the list; the next PanelDraw centres the chosen
// row.
void PanelSync() { g_scrollToSelection = true; }

// Tests the same full-height strip in which PanelDraw places the window, so the height of the
// pointer does not matter.
bool PanelCovers(int32 x, int32 windowWidth) { return x >= windowWidth - kPanelWidth; }

// Stays true while a control is held, even with the pointer dragged off the panel, so the shell
// does not take over in mid-drag.
bool PanelIsBusy() {
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::IsAnyItemActive() || io.WantTextInput;
}

bool PanelEditsText() { return ImGui::GetIO().WantTextInput; }

// Queues a key under an index that is the same for press and release: 'a' and 'A' both give 65, so
// letting go of Shift first leaves no letter stuck down.
void PanelKey(unsigned char key, bool down, int32 modifiers) {
    int index = key;
    // Ctrl+C arrives as 3 and becomes 'A' + 3 - 1 = 'C', the index the key map expects.
    if ((modifiers & GLUT_ACTIVE_CTRL) != 0 && key >= 1 && key <= 26) {
        // freeglut reports Ctrl+letter as the control code.
        index = 'A' + key - 1;
    } else if (std::isalpha(key)) {
        index = std::toupper(key);
    }
    // Only printable codes without Ctrl carry a character to type; Backspace, Enter and Delete act
    // through the key table alone.
    bool types = key >= 32 && key != 127 && (modifiers & GLUT_ACTIVE_CTRL) == 0;
    g_inputQueue.Key(index, down, modifiers, types ? char(key) : 0);
}

void PanelSpecialKey(int32 key, bool down, int32 modifiers) {
    g_inputQueue.Key(kSpecialBase + key, down, modifiers, 0);
}

// Translates to the library's order of left, right, middle, which differs from GLUT's. Any other
// button only updates the pointer position.
void PanelMouseButton(int32 button, bool down, int32 x, int32 y, int32 modifiers) {
    int index = -1;
    if (button == GLUT_LEFT_BUTTON) {
        index = 0;
    } else if (button == GLUT_RIGHT_BUTTON) {
        index = 1;
    } else if (button == GLUT_MIDDLE_BUTTON) {
        index = 2;
    }
    if (index < 0) {
        g_inputQueue.Move(x, y);
        return;
    }
    g_inputQueue.Button(index, down, x, y, modifiers);
}

void PanelMouseMove(int32 x, int32 y) { g_inputQueue.Move(x, y); }

void PanelMouseWheel(int32 direction, int32 x, int32 y) { g_inputQueue.Wheel(direction, x, y); }
