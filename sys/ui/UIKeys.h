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

} // namespace lw::ui
