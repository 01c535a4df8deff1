/*
 * Opens an SDL window with a software renderer and a streaming texture, and shows a UICompositor's
 * image in it. SDL input becomes touches, wheel turns, key presses and text for a
 * UITouchDispatcher. Open must succeed before Pump or Present do anything. Every failure path
 * calls Close, which frees whatever exists and can run again. Each Pump drains SDL's queue,
 * converting window coordinates to points, and places the input-method area over the focused text
 * view. It then runs the main queue and uploads only the compositor's changed rectangles.
 */
#include "sys/ui/CSdlWindow.h"

#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <SDL.h>

#include <set>
#include <utility>
#include <cairo.h>

#include <cmath>

namespace lw::ui {

// Holds the SDL handles here so that the header needs no SDL types.
struct CSdlWindow::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Marks that this object initialised the video subsystem, so Close quits it once for each
    // successful init.
    bool sdlInit = false;
    // Keys down now: the window losing the focus lets them go, or a note
    // played on one would sound on with no key-up ever to come.
    std::set<int> keysDown;
};

CSdlWindow::CSdlWindow() : m_impl(std::make_unique<Impl>()) {}

CSdlWindow::~CSdlWindow() { Close(); }

bool CSdlWindow::Open(const std::string& title, CGSize points, double scale, std::shared_ptr<UIView> root)
{
    // Reopening tears down any previous window first.
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    m_impl->sdlInit = true;
    m_points = points;
    // A non-positive scale falls back to 1.
    m_scale = scale > 0 ? scale : 1;
    // Where the system scales windows itself (HiDPI), the window is made in
    // points and the drawable reports the real factor; elsewhere (X11) the
    // window is made in pixels and points are pixels / scale.
    const int pw = static_cast<int>(std::ceil(points.width * m_scale));
    const int ph = static_cast<int>(std::ceil(points.height * m_scale));
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pw, ph,
                                     SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        m_error = std::string("cannot open a window: ") + SDL_GetError();
        Close();
        return false;
    }
    m_window = w;
    m_impl->renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!m_impl->renderer) {
        m_error = std::string("no renderer: ") + SDL_GetError();
        Close();
        return false;
    }
    int dw = pw, dh = ph;
    SDL_GetRendererOutputSize(m_impl->renderer, &dw, &dh);
    int ww = pw, wh = ph;
    SDL_GetWindowSize(w, &ww, &wh);
    // Example: a 400-wide window at scale 1 whose drawable reports 800 gives m_scale = 1 * 800 /
    // 400 = 2, so the compositor draws two pixels per point.
    if (dw > ww) // the system doubled the drawable: HiDPI
        m_scale = m_scale * dw / ww;
    // The compositor is built only after the final scale is known, and the texture is sized from
    // its image in pixels.
    m_compositor = std::make_unique<UICompositor>(root, points, m_scale);
    m_touches = std::make_unique<UITouchDispatcher>(root);
    const auto& img = m_compositor->Image();
    m_impl->texture = SDL_CreateTexture(m_impl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        img->PixelWidth(), img->PixelHeight());
    if (!m_impl->texture) {
        m_error = std::string("no texture: ") + SDL_GetError();
        Close();
        return false;
    }
    m_quit = false;
    // Draws the first frame straight away.
    Present();
    return true;
}

void CSdlWindow::Close()
{
    // The dispatcher and compositor go first. Then the texture, renderer and window are freed in
    // that order, each belonging to the next.
    m_touches.reset();
    m_compositor.reset();
    if (m_impl->texture)
        SDL_DestroyTexture(m_impl->texture);
    if (m_impl->renderer)
        SDL_DestroyRenderer(m_impl->renderer);
    if (m_window)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    m_impl->texture = nullptr;
    m_impl->renderer = nullptr;
    m_window = nullptr;
    if (m_impl->sdlInit)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_impl->sdlInit = false;
}

UICompositor::FrameStats CSdlWindow::Present()
{
    if (!m_window)
        return {};
    // Only the rectangles the compositor reports as redrawn are uploaded. The byte offset assumes
    // four bytes per pixel, as in the ARGB8888 texture: a rect at x 10, y 5 with a stride of 1600
    // starts at 5 * 1600 + 40.
    const auto st = m_compositor->Render();
    const auto& img = m_compositor->Image();
    cairo_surface_t* s = img->Surface();
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (const auto& r : m_compositor->LastRects()) {
        const SDL_Rect sr{r.x, r.y, r.width, r.height};
        SDL_UpdateTexture(m_impl->texture, &sr, data + static_cast<size_t>(r.y) * stride + r.x * 4, stride);
    }
    // The whole texture is then copied over the output, stretched to fit.
    SDL_RenderClear(m_impl->renderer);
    SDL_RenderCopy(m_impl->renderer, m_impl->texture, nullptr, nullptr);
    SDL_RenderPresent(m_impl->renderer);
    return st;
}

bool CSdlWindow::Pump()
{
    if (!m_window)
        return false;
    SDL_Event e;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &ww, &wh);
    // Window coordinates -> points.
    const double kx = m_points.width / std::max(ww, 1), ky = m_points.height / std::max(wh, 1);
    while (SDL_PollEvent(&e)) {
        const double now = CHostClock::Seconds();
        switch (e.type) {
        case SDL_QUIT: m_quit = true; break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL synthesises from touches are skipped, since the finger cases
            // handle those. Real mouse input uses touch id -1.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                m_touches->Touch(-1, UITouchPhase::Began, {e.button.x * kx, e.button.y * ky}, now, e.button.clicks);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                m_touches->Touch(-1, UITouchPhase::Moved, {e.motion.x * kx, e.motion.y * ky}, now);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                m_touches->Touch(-1, UITouchPhase::Ended, {e.button.x * kx, e.button.y * ky}, now);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions normalised to 0..1, so they scale by the size in points,
            // not by kx.
            const UITouchPhase ph = e.type == SDL_FINGERDOWN   ? UITouchPhase::Began
                                    : e.type == SDL_FINGERUP ? UITouchPhase::Ended
                                                             : UITouchPhase::Moved;
            m_touches->Touch(static_cast<int64_t>(e.tfinger.fingerId), ph,
                             {e.tfinger.x * m_points.width, e.tfinger.y * m_points.height}, now);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // Flipped wheels are reversed so the values follow the physical motion. Shift asks for
            // fine steps.
            const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            const bool fine = (SDL_GetModState() & KMOD_SHIFT) != 0;
            m_touches->Wheel({mx * kx, my * ky}, flip * e.wheel.preciseX, flip * e.wheel.preciseY, fine);
            break;
        }
        case SDL_KEYUP:
            // The key is removed from the set and an Ended press is sent, even for a key that was
            // down before the window saw it.
            m_impl->keysDown.erase(e.key.keysym.scancode);
            m_touches->Press({static_cast<int>(e.key.keysym.scancode), UIPressPhase::Ended});
            break;
        case SDL_KEYDOWN: {
            // An auto-repeat keydown is reported as Changed, not as a new Began.
            m_impl->keysDown.insert(e.key.keysym.scancode);
            m_touches->Press({static_cast<int>(e.key.keysym.scancode),
                e.key.repeat ? UIPressPhase::Changed : UIPressPhase::Began});
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            UIKeyPress k;
            k.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            // Keys not listed leave k.key at its default, and only keys other than UIKey::Other
            // reach Key. Ctrl matters only for a, c, x and v.
            switch (e.key.keysym.sym) {
            case SDLK_RETURN: case SDLK_KP_ENTER: k.key = UIKey::Return; break;
            case SDLK_ESCAPE: k.key = UIKey::Escape; break;
            case SDLK_TAB: k.key = UIKey::Tab; break;
            case SDLK_BACKSPACE: k.key = UIKey::Backspace; break;
            case SDLK_DELETE: k.key = UIKey::Delete; break;
            case SDLK_LEFT: k.key = UIKey::Left; break;
            case SDLK_RIGHT: k.key = UIKey::Right; break;
            case SDLK_UP: k.key = UIKey::Up; break;
            case SDLK_DOWN: k.key = UIKey::Down; break;
            case SDLK_HOME: k.key = UIKey::Home; break;
            case SDLK_END: k.key = UIKey::End; break;
            case SDLK_PAGEUP: k.key = UIKey::PageUp; break;
            case SDLK_PAGEDOWN: k.key = UIKey::PageDown; break;
            case SDLK_a: k.key = ctrl ? UIKey::SelectAll : UIKey::Other; break;
            case SDLK_c: k.key = ctrl ? UIKey::Copy : UIKey::Other; break;
            case SDLK_x: k.key = ctrl ? UIKey::Cut : UIKey::Other; break;
            case SDLK_v: k.key = ctrl ? UIKey::Paste : UIKey::Other; break;
            default: break;
            }
            if (k.key != UIKey::Other)
                m_touches->Key(k);
            break;
        }
        case SDL_TEXTINPUT: m_touches->Text(e.text.text); break;
        case SDL_TEXTEDITING: m_touches->MarkedText(e.edit.text); break;
        case SDL_WINDOWEVENT:
            // After an expose the whole root is marked damaged, so the next Present repaints
            // everything.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                m_compositor->Root()->DamageAll();
            // Leaving the window ends text editing, as a tap elsewhere does.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The exchange empties the set, and each held key is sent as Cancelled.
                for (int usage : std::exchange(m_impl->keysDown, {}))
                    m_touches->Press({usage, UIPressPhase::Cancelled});
                if (auto f = UIView::FirstResponder())
                    f->ResignFirstResponder();
            }
            break;
        default: break;
        }
    }
    // Typed text flows only while a view holds the keyboard focus, so that
    // an input method opens over the field being edited and nowhere else.
    if (auto f = UIView::FirstResponder(); f && f->TakesText()) {
        const CGRect r = f->ConvertRectToView(f->Bounds(), nullptr);
        // The focused view's rect, in root points, is turned back into window coordinates by
        // dividing by kx and ky.
        SDL_Rect ir{static_cast<int>(r.x / kx), static_cast<int>(r.y / ky), static_cast<int>(r.width / kx),
                    static_cast<int>(r.height / ky)};
        if (!SDL_IsTextInputActive())
            SDL_StartTextInput();
        SDL_SetTextInputRect(&ir);
    } else if (SDL_IsTextInputActive()) {
        SDL_StopTextInput();
    }
    // Queued work runs after events and before Present, so its effects show in this frame.
    CMainQueue::Get().Pump();
    Present();
    return !m_quit;
}

void CSdlWindow::PushMouseEvent(UITouchPhase phase, int x, int y)
{
    if (!m_window)
        return;
    // which is 0, not SDL_TOUCH_MOUSEID, so Pump treats the event as a real mouse event in window
    // coordinates. The motion state carries the left button, so it counts as a drag. It is handled
    // on the next Pump.
    SDL_Event e{};
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(m_window));
    if (phase == UITouchPhase::Moved) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.which = 0;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x, e.motion.y = y;
    } else {
        e.type = phase == UITouchPhase::Began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = phase == UITouchPhase::Began ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void CSdlWindow::WindowSize(int& w, int& h) const
{
    // Both sizes are 0 when no window is open.
    w = h = 0;
    if (m_window)
        SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &w, &h);
}

std::shared_ptr<UIImage> CSdlWindow::Snapshot() const
{
    // Null before Open or after Close. Otherwise this is the compositor's image over its full
    // pixel size.
    if (!m_compositor)
        return nullptr;
    const auto& img = m_compositor->Image();
    return img->SubImage(0, 0, img->PixelWidth(), img->PixelHeight());
}

} // namespace lw::ui
