// The control panel: a fixed column docked at the right edge of the window, drawn with
// Dear ImGui over the OpenGL context of the main window. It holds the scene list, the
// solver spinners and switches, the draw check boxes and the four buttons, each bound
// to a shell variable. Below them, collapsed until opened, the "Profile" graphs of the
// last frames' timings. Input reaches it through the Panel* feed functions; before handling an
// event itself, the shell asks PanelCovers and PanelIsBusy about the pointer and PanelEditsText
// about keys.
#ifndef TESTBED_PANEL_H
#define TESTBED_PANEL_H

#include "common/pvSettings.h"

class ProfileHistory;
struct Settings;
struct TestEntry;

/// The shell variables and callbacks the panel is wired to.
struct PanelBindings {
    Settings* settings = nullptr;
    float32* settingsHz = nullptr;   ///< "Hertz" spinner, 5..200
    int32* testSelection = nullptr;  ///< the scene list's live variable
    const TestEntry* entries = nullptr;
    int32 entryCount = 0;
    void (*pause)(int32 id) = nullptr;
    void (*singleStep)(int32 id) = nullptr;
    void (*restart)(int32 id) = nullptr;
    void (*exit)(int32 id) = nullptr;
    /// What the "Profile" graphs below the buttons show; no graphs when null.
    const ProfileHistory* profile = nullptr;
};

/// Creates the panel for the current GL context. Call once, after the window exists.
void PanelCreate(const PanelBindings& bindings);
/// Releases the panel's GL objects and state.
void PanelDestroy();

/// Starts a panel frame for a window of the given size; call before PanelDraw.
void PanelNewFrame(int32 windowWidth, int32 windowHeight);
/// Lays out the controls; edits land in the bound variables, buttons call their callbacks.
void PanelDraw();
/// Renders what PanelDraw laid out over the current frame.
void PanelRender();
/// The bound variables were changed from outside (keys '[' and ']'): the list brings the
/// selected row into view on the next frame.
void PanelSync();

/// True when a pointer at window column x is over the panel.
bool PanelCovers(int32 x, int32 windowWidth);
/// True while one of the panel's controls is being used (a spinner being typed into,
/// a button or list held): then every click belongs to the panel.
bool PanelIsBusy();
/// True while a text field of the panel is being edited (a spinner's number typed into, until
/// Enter, Esc or a click elsewhere): then keys belong to the field. Every other key is the
/// shell's, wherever the pointer is.
bool PanelEditsText();

// Input feed, in freeglut's terms (window pixels, origin top-left; modifiers are
// freeglut's active-modifier bits read in the same callback).
void PanelKey(unsigned char key, bool down, int32 modifiers);
void PanelSpecialKey(int32 key, bool down, int32 modifiers);
void PanelMouseButton(int32 button, bool down, int32 x, int32 y, int32 modifiers);
void PanelMouseMove(int32 x, int32 y);
void PanelMouseWheel(int32 direction, int32 x, int32 y);

#endif
