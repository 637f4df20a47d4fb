// The panel's input, held back until a frame can show it. The panel's UI library reads
// the pointer position and the button and key states once per frame, so input that
// arrives between two frames would merge: two clicks at two places would become one
// press at the second place. The queue hands each frame at most one change per button
// and per key, and every press and release at the pointer position and with the
// modifiers it was made with. It knows nothing of the UI library, so it can be tested
// on its own.
#ifndef TESTBED_PANEL_INPUT_H
#define TESTBED_PANEL_INPUT_H

#include <deque>
#include <string>

#include "common/pvSettings.h"

/// Mouse buttons the panel tracks: 0 left, 1 right, 2 middle.
constexpr int32 kPanelButtonCount = 3;
/// Key slots the panel tracks: the 256 character codes, then freeglut's special keys.
constexpr int32 kPanelKeyCount = 512;
/// Queued events past which a frame takes everything at once (frames have stalled, and
/// a bounded queue matters more than the separation of clicks).
constexpr int32 kPanelInputLimit = 1024;

/// What one frame shows the UI library.
struct PanelInputState {
    int32 x = 0;  ///< pointer, window pixels from the top-left
    int32 y = 0;
    int32 modifiers = 0;  ///< freeglut's active-modifier bits
    bool buttons[kPanelButtonCount] = {};
    bool keys[kPanelKeyCount] = {};
    int32 wheel = 0;         ///< wheel steps in this frame, up positive
    std::string characters;  ///< text typed in this frame, in order
};

/// Input events in arrival order, released frame by frame.
class PanelInputQueue {
public:
    /// The pointer moved to (x, y). Consecutive moves merge into the last one.
    void Move(int32 x, int32 y);
    /// Button index (0..kPanelButtonCount-1) went down or up at (x, y); other indices are ignored.
    void Button(int32 index, bool down, int32 x, int32 y, int32 modifiers);
    /// Key slot index (0..kPanelKeyCount-1) went down or up; character, when not 0, is the
    /// text the press types. Other indices are ignored.
    void Key(int32 index, bool down, int32 modifiers, char character);
    /// One wheel step (direction > 0 up) with the pointer at (x, y).
    void Wheel(int32 direction, int32 x, int32 y);

    /// Moves state on by the events one frame can show: events are taken in order until
    /// one would change a button or key that already changed in this frame, move the
    /// pointer after a button changed in it, or change the modifiers after a button or
    /// key changed in it.
    /// A press or release that repeats the current state is dropped. state->wheel and
    /// state->characters hold only this frame's. Beyond kPanelInputLimit queued events
    /// the frame takes them all.
    void NextFrame(PanelInputState* state);

    /// Events still waiting.
    int32 GetCount() const { return int32(m_events.size()); }

private:
    enum class Kind { move, button, key, wheel };
    struct Event {
        Kind kind;
        int32 index;
        bool down;
        int32 x, y;
        int32 modifiers;
        char character;
    };
    std::deque<Event> m_events;
};

#endif
