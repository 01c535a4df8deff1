/*
 * Text always goes to a process-wide string, and also to SDL's clipboard while SDL's video
 * subsystem is initialised; reads come from the clipboard then, and from the string otherwise.
 */
#include "sys/ui/UIPasteboard.h"

#include <SDL.h>

namespace lw::ui {

namespace {
std::string& Local()
{
    static std::string text;
    return text;
}
} // namespace

bool UIPasteboard::IsSystem() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void UIPasteboard::SetString(const std::string& utf8)
{
    // The local copy is kept even while the clipboard is in use, so reads after video shuts down
    // see the last text set.
    Local() = utf8;
    if (IsSystem())
        SDL_SetClipboardText(utf8.c_str());
}

std::string UIPasteboard::String()
{
    if (!IsSystem())
        return Local();
    char* t = SDL_GetClipboardText(); // "" (never null) when empty or on error
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
}

} // namespace lw::ui
