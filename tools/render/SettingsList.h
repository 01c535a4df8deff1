#pragma once
// --list-settings: every setting and host parameter with what it takes, its
// default and its meaning; the settings that make the sound apart from what
// only the libraries and the screen read.
//
// [main thread] The renderer's thread.

namespace lw::render {

void ListSettings();

} // namespace lw::render
