#pragma once
// The general pasteboard for text: the desktop's clipboard through SDL2
// while a window has the video system open, so that copy and paste reach
// other programs; a pasteboard of this process otherwise (tools without a
// window, tests), so editing works the same everywhere. Main thread.

#include <string>

namespace lw::ui {

class UIPasteboard {
public:
    static void SetString(const std::string& utf8);
    static std::string String();
    // True when the desktop's clipboard is the one in use.
    static bool IsSystem();
};

} // namespace lw::ui
