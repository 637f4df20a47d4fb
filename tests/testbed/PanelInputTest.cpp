// The panel's input queue: what each frame shows the UI library when input arrives
// faster than frames.
#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelInput.h"

namespace {

// One frame as text: "x,y", then the buttons down (L R M), the keys down (k<slot>),
// "shift"/"ctrl" when held, "w<steps>" for wheel steps and the typed text in quotes.
std::string Describe(const PanelInputState& s) {
    // The tests compare whole strings, so the order in which the parts are appended is part of
    // every expected value.
    std::string out = std::to_string(s.x) + "," + std::to_string(s.y);
    // Indexed by button number: 0 is L, 1 is R, 2 is M. If kPanelButtonCount grows, a name must be
    // added too, or the new entry is a null pointer that cannot be appended.
    const char* names[kPanelButtonCount] = {"L", "R", "M"};
    for (int32 i = 0; i < kPanelButtonCount; ++i) {
        if (s.buttons[i]) {
            out += std::string(" ") + names[i];
        }
    }
    for (int32 i = 0; i < kPanelKeyCount; ++i) {
        if (s.keys[i]) {
            out += " k" + std::to_string(i);
        }
    }
    if ((s.modifiers & GLUT_ACTIVE_SHIFT) != 0) {
        out += " shift";
    }
    if ((s.modifiers & GLUT_ACTIVE_CTRL) != 0) {
        out += " ctrl";
    }
    // Wheel steps that cancel out to zero leave no mark in the text.
    if (s.wheel != 0) {
        out += " w" + std::to_string(s.wheel);
    }
    if (!s.characters.empty()) {
        out += " '" + s.characters + "'";
    }
    return out;
}

// Frames until the queue is empty, with a bound so that a queue that never drains fails.
std::vector<std::string> Frames(PanelInputQueue* queue) {
    PanelInputState state;
    std::vector<std::string> frames;
    // A queue that never empties stops at 100 frames, and the overlong list then differs from the
    // expected one. An empty queue gives an empty list.
    while (queue->GetCount() > 0 && frames.size() < 100) {
        queue->NextFrame(&state);
        frames.push_back(Describe(state));
    }
    return frames;
}

TEST(PanelInput, EachFrameShowsOneChangePerButtonAtThePlaceItWasMade) {
    const int32 shift = GLUT_ACTIVE_SHIFT;
    struct Case {
        const char* name;
        // std::function is needed because the lambdas differ in type and one of them captures
        // shift.
        std::function<void(PanelInputQueue*)> events;
        std::vector<std::string> frames;
    } cases[] = {
        {"one fast click", [](PanelInputQueue* q) {
             q->Move(10, 20);
             q->Button(0, true, 10, 20, 0);
             q->Button(0, false, 10, 20, 0);
         },
         {"10,20 L", "10,20"}},
        // Two check boxes clicked within one slow frame: both clicks must reach the panel.
        {"two clicks at two places", [](PanelInputQueue* q) {
             // Button 0 changes four times, so four frames are needed. The move to 50,60 must not
             // slip into the release frame, which still has to show 10,20.
             q->Button(0, true, 10, 20, 0);
             q->Button(0, false, 10, 20, 0);
             q->Move(50, 60);
             q->Button(0, true, 50, 60, 0);
             q->Button(0, false, 50, 60, 0);
         },
         {"10,20 L", "10,20", "50,60 L", "50,60"}},
        {"a drag: the press where it was made, then the moves together", [](PanelInputQueue* q) {
             // The three moves and the release share the second frame, because only the button
             // change has to wait for a frame of its own.
             q->Button(0, true, 10, 20, 0);
             q->Move(11, 20);
             q->Move(12, 21);
             q->Move(14, 22);
             q->Button(0, false, 14, 22, 0);
         },
         {"10,20 L", "14,22"}},
        {"two buttons pressed in one frame", [](PanelInputQueue* q) {
             // Different buttons may change in the same frame, so both presses share one and both
             // releases the next.
             q->Button(0, true, 5, 5, 0);
             q->Button(1, true, 5, 5, 0);
             q->Button(0, false, 5, 5, 0);
             q->Button(1, false, 5, 5, 0);
         },
         {"5,5 L R", "5,5"}},
        {"a repeated press is dropped", [](PanelInputQueue* q) {
             q->Button(2, true, 5, 5, 0);
             // Button 2 is already down, so this press changes nothing and must not cost a frame.
             q->Button(2, true, 5, 5, 0);
             q->Button(2, false, 5, 5, 0);
         },
         {"5,5 M", "5,5"}},
        {"a shift-click then a plain click", [shift](PanelInputQueue* q) {
             // The modifier belongs to the event: the first release still shows shift, and the
             // plain click after it does not.
             q->Button(0, true, 5, 5, shift);
             q->Button(0, false, 5, 5, shift);
             q->Button(0, true, 5, 5, 0);
             q->Button(0, false, 5, 5, 0);
         },
         {"5,5 L shift", "5,5 shift", "5,5 L", "5,5"}},
        {"the same key typed twice, then another", [](PanelInputQueue* q) {
             // Slot 49 is the code of '1'. The second release of '1' and the press of 259 concern
             // different keys, so they share the frame "0,0 k259". Key 259 passes no character,
             // hence no quoted text.
             q->Key('1', true, 0, '1');
             q->Key('1', false, 0, 0);
             q->Key('1', true, 0, '1');
             q->Key('1', false, 0, 0);
             q->Key(259, true, 0, 0);
             q->Key(259, false, 0, 0);
         },
         {"0,0 k49 '1'", "0,0", "0,0 k49 '1'", "0,0 k259", "0,0"}},
        {"keys held together type in order", [](PanelInputQueue* q) {
             q->Key('A', true, 0, 'a');
             q->Key('B', true, 0, 'b');
             q->Key('A', false, 0, 0);
             q->Key('B', false, 0, 0);
         },
         {"0,0 k65 k66 'ab'", "0,0"}},
        {"wheel steps add up and last one frame", [](PanelInputQueue* q) {
             // The steps sum to 1 + 1 - 1 + 1 = 2, and the position comes from the wheel event
             // itself.
             q->Wheel(1, 7, 8);
             q->Wheel(1, 7, 8);
             q->Wheel(-1, 7, 8);
             q->Wheel(1, 7, 8);
         },
         {"7,8 w2"}},
        {"events out of range are ignored", [](PanelInputQueue* q) {
             // Valid buttons are 0 to 2, and kPanelKeyCount is one past the last key slot. The
             // ignored events must not leave their position 1,1 behind either.
             q->Button(3, true, 1, 1, 0);
             q->Button(-1, true, 1, 1, 0);
             q->Key(kPanelKeyCount, true, 0, 'x');
             q->Move(2, 3);
         },
         {"2,3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh queue per case keeps held buttons and the last position from leaking into the
        // next one.
        PanelInputQueue queue;
        c.events(&queue);
        EXPECT_EQ(Frames(&queue), c.frames);
    }
}

// Frames that stall while clicks pile up: the queue stays bounded, and once frames come
// again every button ends up released.
TEST(PanelInput, StalledFramesKeepTheQueueBoundedAndLoseNoRelease) {
    PanelInputQueue queue;
    for (int32 i = 0; i < 10 * kPanelInputLimit; ++i) {
        queue.Move(i % 300, 40);
        queue.Button(0, true, i % 300, 40, 0);
        queue.Button(0, false, i % 300, 40, 0);
        // Past the limit a single NextFrame must take everything that is queued. Each round ends
        // with a release, so the resulting state has to show button 0 up.
        if (queue.GetCount() > kPanelInputLimit) {
            PanelInputState state;
            queue.NextFrame(&state);
            EXPECT_EQ(queue.GetCount(), 0);
            EXPECT_FALSE(state.buttons[0]);
        }
    }
    PanelInputState state;
    // What is left drains at the normal pace. The bound turns a queue that never empties into a
    // failure instead of a hang.
    for (int32 frame = 0; frame < 4 * kPanelInputLimit && queue.GetCount() > 0; ++frame) {
        queue.NextFrame(&state);
    }
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_FALSE(state.buttons[0]);
}

}  // namespace
