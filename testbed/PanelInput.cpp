/*
 * Records input as a list of events and replays it into the caller's PanelInputState, stopping
 * before an event that would hide an earlier one. The feed methods only append or merge; NextFrame
 * alone removes events. What it leaves stays at the front for the next call, so the caller must
 * pass the same state each time.
 */
#include "PanelInput.h"

void PanelInputQueue::Move(int32 x, int32 y) {
    // Only the newest event is merged into. A move that follows a press becomes its own event, so
    // the press keeps its position.
    if (!m_events.empty() && m_events.back().kind == Kind::move) {
        m_events.back().x = x;
        m_events.back().y = y;
        return;
    }
    m_events.push_back(Event{Kind::move, 0, false, x, y, 0, 0});
}

void PanelInputQueue::Button(int32 index, bool down, int32 x, int32 y, int32 modifiers) {
    if (index < 0 || index >= kPanelButtonCount) {
        return;
    }
    m_events.push_back(Event{Kind::button, index, down, x, y, modifiers, 0});
}

void PanelInputQueue::Key(int32 index, bool down, int32 modifiers, char character) {
    if (index < 0 || index >= kPanelKeyCount) {
        return;
    }
    m_events.push_back(Event{Kind::key, index, down, 0, 0, modifiers, character});
}

void PanelInputQueue::Wheel(int32 direction, int32 x, int32 y) {
    // A direction of 0 counts as a step down.
    m_events.push_back(Event{Kind::wheel, direction > 0 ? 1 : -1, false, x, y, 0, 0});
}

// Take a press at (10, 10), its release there and a press at (50, 10). The first frame stops at
// the release, since that button already changed; the second stops at the new press, which would
// move the pointer; the third shows it.
void PanelInputQueue::NextFrame(PanelInputState* state) {
    state->wheel = 0;
    state->characters.clear();
    // Decided once per call: 1024 waiting events are still separated, 1025 are all taken.
    bool takeAll = int32(m_events.size()) > kPanelInputLimit;

    bool buttonChanged[kPanelButtonCount] = {};
    bool keyChanged[kPanelKeyCount] = {};
    bool anyButtonChanged = false;
    bool anyChanged = false;

    while (!m_events.empty()) {
        const Event& e = m_events.front();
        bool hasPosition = e.kind != Kind::key;
        bool moves = hasPosition && (e.x != state->x || e.y != state->y);
        bool hasModifiers = e.kind == Kind::button || e.kind == Kind::key;
        bool remodifies = hasModifiers && e.modifiers != state->modifiers;
        // The held flag and this frame's change flag of the button or key the event is about.
        bool* held = nullptr;
        bool* changed = nullptr;
        if (e.kind == Kind::button) {
            held = state->buttons + e.index;
            changed = buttonChanged + e.index;
        } else if (e.kind == Kind::key) {
            held = state->keys + e.index;
            changed = keyChanged + e.index;
        }
        bool flips = held != nullptr && *held != e.down;

        if (!takeAll) {
            // A press or release must be read where it was made, with the modifiers it
            // was made with, so nothing after it may move the pointer in the same frame.
            if ((moves && anyButtonChanged) || (remodifies && anyChanged) || (flips && *changed)) {
                // The change flags start out false, so the first event always passes and every
                // call makes progress.
                break;
            }
        }

        if (hasPosition) {
            state->x = e.x;
            state->y = e.y;
        }
        if (hasModifiers) {
            state->modifiers = e.modifiers;
        }
        if (flips) {
            *held = e.down;
            *changed = true;
            anyChanged = true;
            anyButtonChanged = anyButtonChanged || e.kind == Kind::button;
        }
        if (e.kind == Kind::wheel) {
            state->wheel += e.index;
        }
        // Does not depend on flips: auto-repeat of a held key changes no state but still types its
        // character.
        if (e.kind == Kind::key && e.down && e.character != 0) {
            state->characters.push_back(e.character);
        }
        // Removed last, because e refers to this element.
        m_events.pop_front();
    }
}
