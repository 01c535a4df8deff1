#pragma once
// The keys of a keyboard that views act on, independent of SDL: editing
// keys for a text field, arrows and pages for scrollers. Text itself comes
// separately as UTF-8 (typed or composed by an input method). Main thread.

namespace lw::ui {

enum class UIKey {
    Other, Return, Escape, Tab, Backspace, Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown,
    SelectAll, Copy, Cut, Paste
};

struct UIKeyPress {
    UIKey key = UIKey::Other;
    bool shift = false;
};

// A physical key going down, held (the keyboard's repeat), up, or lost with
// the window's focus, by its USB usage code (SDL's scancode: 4 is the key
// marked A on a US keyboard, 224 the left Control), whatever the layout, so
// that a row of letters can be played as a row of piano keys.
enum class UIPressPhase { Began, Changed, Ended, Cancelled };

struct UIPress {
    int usage = 0;
    UIPressPhase phase = UIPressPhase::Began;
};

} // namespace lw::ui
