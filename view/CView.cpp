/*
 * Implements the parameter-driven view. A class registry builds views by name.
 * setUpWithDefaultParams turns string parameters into touch mode, tags, state names, value target
 * and equation, and the touch, value and copy methods read that derived state. Four-letter codes
 * made by CC stand for modes, targets and names, so parameter text is compared by its first four
 * characters. Values flow from setValue through the shared animator into m_visualValue, then
 * through syncVisualValueFrom to each view's ApplyTarget.
 */
#include "view/CView.h"

#include "view/CViewMath.h"
#include "sys/ui/CGContext.h"
#include "view/CAnimator.h"
#include "view/CView_Helper.h"
#include "view/controls/CControlClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace lw {

namespace {
// Equals CC("off"), three bytes packed into the low end, which is why Touch text is lower-cased
// before packing.
constexpr int32_t kOff = 0x006F6666; // 'off'
const int32_t kThru = 0x74687275; // 'thru'
}

// Packs up to the first four bytes big-endian, so "Alpha" and "alph" give the same code. Longer
// text is simply cut.
int32_t CC(const std::string& s)
{
    uint32_t v = 0;
    for (size_t i = 0; i < s.size() && i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(s[i]);
    return static_cast<int32_t>(v);
}

// Unpacks a code for display. Leading zero bytes are skipped, so CC("off") round-trips, and any
// byte below 33 inside the code prints as a space.
std::string CC(int32_t code)
{
    std::string out;
    const uint32_t u = static_cast<uint32_t>(code);
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = static_cast<uint8_t>(u >> shift);
        if (!b && !started)
            continue;
        started = true;
        out += b < 33 ? ' ' : static_cast<char>(b);
    }
    return out;
}

namespace {
const int32_t kEndp = CC(std::string("endp")), kRect = CC(std::string("rect")), kCirc = CC(std::string("circ")),
              kMask = CC(std::string("mask"));
const int32_t kBega = CC(std::string("bega")), kMove = CC(std::string("move")), kEnd = CC(std::string("end")),
              kCanc = CC(std::string("canc"));

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Falls back on empty, wholly unparsable or NaN text. A numeric prefix is enough, so "0.5x" reads
// 0.5.
float ToFloat(const std::string& s, float fallback)
{
    if (s.empty())
        return fallback;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || std::isnan(v))
        return fallback;
    return v;
}

bool BoolValue(const std::string& s)
{
    // The platform's boolValue: true for Y, y, T, t or a non-zero number.
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    // Blank or all-space text is false. "-1" is true through atoi, while "No" and "0" are false.
    if (i >= s.size())
        return false;
    const char c = s[i];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't')
        return true;
    return std::atoi(s.c_str() + i) != 0;
}
} // namespace

// ---- registry -----------------------------------------------------------------

namespace {
// Built on first use. The static bool runs AddControlClasses once, after the four base classes are
// in, so control classes may replace them. Register writes into the same map and overwrites an
// existing name.
std::map<std::string, CViewClasses::Factory>& Classes()
{
    static std::map<std::string, CViewClasses::Factory> m = {
        {"CView", [] { return std::make_shared<CView>(); }},
        {"CImage", [] { return std::make_shared<CImage>(); }},
        {"CFolder", [] { return std::make_shared<CFolder>(); }},
        {"CLabel", [] { return std::make_shared<CLabel>(); }},
    };
    static const bool controls = (AddControlClasses(m), true);
    (void)controls;
    return m;
}
} // namespace

void CViewClasses::Register(const std::string& className, Factory factory) { Classes()[className] = std::move(factory); }

std::shared_ptr<CView> CViewClasses::Create(const std::string& className)
{
    auto it = Classes().find(className);
    // An unknown name gives nullptr rather than a plain CView; duplicateNoSetUp supplies its own
    // fallback.
    return it == Classes().end() ? nullptr : it->second();
}

// ---- creation and set-up -------------------------------------------------------

CView::CView(const std::string& name, const CGRect& frame) : UIView(frame) { setName(name); }

// The animator holds a pointer to m_visualValue, and setValue's step callback captures this view,
// so the animation must be forgotten before the view is freed.
CView::~CView() { CAnimator::Get().Forget(&m_visualValue); }

std::shared_ptr<CView> CView::viewWithName(const std::string& name, const CGRect& frame)
{
    return std::make_shared<CView>(name, frame);
}

std::string CView::Param(const std::string& key, const std::string& fallback) const
{
    auto it = m_params.find(key);
    return it == m_params.end() ? fallback : it->second;
}

void CView::setUp() { setUpWithDefaultParams({}); }

void CView::setUpWithDefaultParams(const CParams& defaults)
{
    // emplace keeps existing keys, so defaults only fill gaps and a second setUp sees the same
    // parameters. The fields below are recomputed from them.
    m_hasParams = true;
    for (const auto& [k, v] : defaults)
        m_params.emplace(k, v); // never overwrites
    setName(Param("Name"));
    // The default "Off" lower-cases to "off" and matches kOff. Other text keeps its first four
    // letters, so "Endpoint" gives kEndp.
    m_touchMode = CC(Lower(Param("Touch", "Off")));
    m_passDownVisualValue = BoolValue(Param("PassDownVisualValue"));
    m_passUpValue = BoolValue(Param("PassUpValue"));
    m_ID = Param("ID");
    m_min = ToFloat(Param("Min"), 0);
    m_max = ToFloat(Param("Max"), 1);
    m_mul = ToFloat(Param("Mul"), 1);
    m_mod = ToFloat(Param("Mod"), 0);
    m_clicks = 0;
    m_bumps = -1;
    if (HasParam("Clicks"))
        CViewMath::DV_GetBumps(Param("Clicks").c_str(), m_clicks, m_bumps);
    m_passUpTouch = HasParam("PassUpTouch");

    m_touchMask.clear();
    m_touchMaskWidth = m_touchMaskHeight = 0;
    // The mask is built only in mask mode with an image. The image is drawn scaled to the
    // rounded-up bounds, and each pixel whose alpha byte exceeds 15 sets one bit. With no image
    // the mask stays empty, and PointInside then accepts the whole bounds.
    if (m_touchMode == kMask && Image()) {
        const int w = static_cast<int>(std::ceil(Bounds().width)), h = static_cast<int>(std::ceil(Bounds().height));
        if (auto buf = ui::UIImage::Create(w, h, 1)) {
            {
                ui::CGContext ctx(buf);
                ctx.DrawImage(*Image(), {0, 0, Bounds().width, Bounds().height});
            }
            const auto rgba = buf->RGBA();
            // Rows pack eight pixels per byte, lowest bit first: for w=10 a row takes 2 bytes, and
            // x=9 is bit 1 of the second byte.
            const int rowBytes = (w + 7) / 8;
            m_touchMask.assign(static_cast<size_t>(rowBytes) * h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] > 15)
                        m_touchMask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(1 << (x % 8));
            m_touchMaskWidth = w, m_touchMaskHeight = h;
        }
    }
    if (HasParam("ClipsToBounds"))
        SetClipsToBounds(true);
    // Hide also drops the image, so a later setUp without Hide shows the view with no picture.
    if (HasParam("Hide")) {
        SetHidden(true);
        SetImage(nullptr);
    } else {
        SetHidden(false);
    }
    if (HasParam("DeleteImage"))
        SetImage(nullptr);
    if (HasParam("Delete")) {
        RemoveFromSuperview();
    }
    // A non-zero integer is used as is, otherwise the text's four-letter code. Tag fills the low
    // 32 bits and HTag the high 32, each keeping the other half, so Tag "7" with HTag "ab" gives
    // (CC("ab") << 32) | 7.
    auto tagValue = [](const std::string& v) -> uint32_t {
        const int32_t i = std::atoi(v.c_str());
        return static_cast<uint32_t>(i != 0 ? i : CC(v));
    };
    if (HasParam("Tag")) {
        const uint64_t t = static_cast<uint64_t>(Tag());
        SetTag(static_cast<int64_t>((t & 0xFFFFFFFF00000000ull) | tagValue(Param("Tag"))));
    }
    if (HasParam("HTag")) {
        const uint64_t t = static_cast<uint64_t>(Tag());
        SetTag(static_cast<int64_t>((t & 0xFFFFFFFFull) | (static_cast<uint64_t>(tagValue(Param("HTag"))) << 32)));
    }
    m_target = 0;
    m_equation = CMathParse();
    // Value reads "target#equation#...". The target's first four letters, lower-cased, pick the
    // property, and only the text between the first and second # is parsed. "Alpha#M0.5" targets
    // alph with x*0.5; with no # the equation stays empty.
    if (HasParam("Value")) {
        const std::string v = Param("Value");
        const size_t hash = v.find('#');
        m_target = CC(Lower(v.substr(0, hash)));
        if (hash != std::string::npos) {
            const size_t hash2 = v.find('#', hash + 1);
            m_equation.Set(v.substr(hash + 1, hash2 == std::string::npos ? std::string::npos : hash2 - hash - 1));
        }
    }
    // Only Touch "Off" disables interaction, and HitTest checks both this flag and the mode.
    SetUserInteractionEnabled(m_touchMode != kOff);
    const std::string vo = Param("VoiceOver");
    m_accessibilityTrait = vo == "Interaction" ? CC(std::string("intr")) : vo == "Button" ? CC(std::string("butt")) : 0;
    syncVisualValue();
}

std::string CView::description() const
{
    return ClassName() + " '" + m_name + "' , touchMode '" + CC(m_touchMode) + "'";
}

// Splits on spaces into at most ten words and keeps each word's four-letter code. "Btn on off"
// gives three codes: subviewWithIName uses the first, and setState uses all of them.
void CView::setName(const std::string& name)
{
    m_name = name;
    m_ninames = 0;
    m_iname.fill(0);
    size_t i = 0;
    while (i < name.size() && m_ninames < 10) {
        while (i < name.size() && name[i] == ' ')
            ++i;
        size_t j = i;
        while (j < name.size() && name[j] != ' ')
            ++j;
        if (j > i)
            m_iname[static_cast<size_t>(m_ninames++)] = CC(name.substr(i, j - i));
        i = j;
    }
}

// A direct CView child is shown when the state is 0, when it has no name words, or when any of its
// word codes equals the state. Repeating the current state returns early, so visibility changed
// since is left alone.
void CView::setState(int32_t code)
{
    if (code == m_state)
        return;
    m_state = code;
    for (CView* c : subCViews()) {
        bool show = code == 0 || c->m_ninames == 0;
        for (int i = 0; i < c->m_ninames && !show; ++i)
            show = c->m_iname[static_cast<size_t>(i)] == code;
        c->SetHidden(!show);
    }
}

// ---- tree queries -------------------------------------------------------------

CView* CView::V(const std::string& path) const
{
    // With no bar, only direct children are searched. With bars, each segment descends one level,
    // so "a|b" finds child b of child a, and the first missing segment returns nullptr.
    if (path.find('|') == std::string::npos)
        return subviewWithName(path);
    const CView* v = this;
    size_t i = 0;
    while (true) {
        const size_t bar = path.find('|', i);
        v = v->subviewWithName(path.substr(i, bar == std::string::npos ? std::string::npos : bar - i));
        if (!v || bar == std::string::npos)
            return const_cast<CView*>(v);
        i = bar + 1;
    }
}

CView* CView::subviewWithName(const std::string& name) const
{
    for (const auto& s : Subviews())
        if (auto* c = dynamic_cast<CView*>(s.get()); c && c->m_name == name)
            return c;
    return nullptr;
}

// Matches only the code of the first name word.
CView* CView::subviewWithIName(int32_t code) const
{
    for (const auto& s : Subviews())
        if (auto* c = dynamic_cast<CView*>(s.get()); c && c->m_ninames > 0 && c->m_iname[0] == code)
            return c;
    return nullptr;
}

// A null value matches any child that has the key.
CView* CView::subviewWithParam(const std::string& key, const std::string* value) const
{
    for (const auto& s : Subviews())
        if (auto* c = dynamic_cast<CView*>(s.get())) {
            auto it = c->m_params.find(key);
            if (it != c->m_params.end() && (!value || it->second == *value))
                return c;
        }
    return nullptr;
}

std::vector<CView*> CView::subviewsWithName(const std::string& name) const
{
    std::vector<CView*> out;
    for (const auto& s : Subviews())
        if (auto* c = dynamic_cast<CView*>(s.get()); c && c->m_name == name)
            out.push_back(c);
    return out;
}

std::vector<CView*> CView::subviewsInTreeWithName(const std::string& name)
{
    std::vector<CView*> out;
    performBottomUp(this, [&](UIView* v) {
        if (auto* c = AsCView(v); c && c->m_name == name)
            out.push_back(c);
    });
    return out;
}

std::vector<CView*> CView::subviewsInTreeWithNameContaining(const std::string& part)
{
    std::vector<CView*> out;
    performBottomUp(this, [&](UIView* v) {
        if (auto* c = AsCView(v); c && c->m_name.find(part) != std::string::npos)
            out.push_back(c);
    });
    return out;
}

// Returns the first match in the order performBottomUp visits.
CView* CView::VTree(const std::string& name)
{
    auto all = subviewsInTreeWithName(name);
    return all.empty() ? nullptr : all.front();
}

std::vector<CView*> CView::subCViews() const
{
    std::vector<CView*> out;
    for (const auto& s : Subviews())
        if (auto* c = dynamic_cast<CView*>(s.get()))
            out.push_back(c);
    return out;
}

// ---- touches ----------------------------------------------------------------

bool CView::PointInside(CGPoint p, const UIEvent*)
{
    const CGRect b = Bounds();
    // Bounds are half-open, so a point on the right or bottom edge misses.
    if (!(p.x >= b.MinX() && p.x < b.MaxX() && p.y >= b.MinY() && p.y < b.MaxY()))
        return false;
    if (m_touchMode == kOff)
        return false;
    if (m_touchMode == kMask && !m_touchMask.empty()) {
        const int x = static_cast<int>(std::floor(p.x - b.MinX())), y = static_cast<int>(std::floor(p.y - b.MinY()));
        if (x < 0 || y < 0 || x >= m_touchMaskWidth || y >= m_touchMaskHeight)
            return false;
        const int rowBytes = (m_touchMaskWidth + 7) / 8;
        return (m_touchMask[static_cast<size_t>(y) * rowBytes + x / 8] >> (x % 8)) & 1;
    }
    // Circ tests the ellipse inscribed in the bounds, with u and v running from -0.5 to 0.5. The
    // centre passes, and a corner (0.25 + 0.25 = 0.5) fails. Modes other than off, mask and circ
    // accept the whole rectangle.
    if (m_touchMode == kCirc) {
        const double u = (p.x - b.MinX()) / b.width - 0.5, v = 0.5 - (p.y - b.MinY()) / b.height;
        return u * u + v * v < 0.25;
    }
    return true;
}

std::shared_ptr<UIView> CView::HitTest(CGPoint p, const UIEvent* event)
{
    if (m_touchMode == kOff)
        return nullptr;
    // With PassUpTouch set, a hidden view can still catch a touch and pass it up.
    if (!IsUserInteractionEnabled() || Alpha() < 0.01 || (IsHidden() && !m_passUpTouch) || !PointInside(p, event))
        return nullptr;
    // In endp mode the subviews are never searched.
    if (m_touchMode == kEndp)
        return shared_from_this();
    const auto subs = Subviews();
    // Children are tried last-to-first, the last subview being frontmost. The point is mapped into
    // each child's space by inverting its transform.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const CGPoint q = (*it)->TransformToParent().Invert().Apply(p);
        std::shared_ptr<UIView> hit = (*it)->HitTest(q, event);
        if (!hit)
            continue;
        // A hit with PassUpTouch is replaced by its superview, repeatedly, until reaching a view
        // without it. This climb can go above this view.
        while (hit) {
            auto* c = dynamic_cast<CView*>(hit.get());
            if (!c || !c->m_passUpTouch)
                break;
            UIView* parent = hit->Superview();
            hit = parent ? parent->shared_from_this() : nullptr;
        }
        return hit;
    }
    // When no child took the point, thru lets it fall through to views behind, and any other mode
    // claims it.
    return m_touchMode == kThru ? nullptr : shared_from_this();
}

void CView::Phase(int32_t phase, bool touched, const UITouchSet& touches, const UIEvent* event)
{
    auto keep = shared_from_this(); // the handler may remove the view
    // m_isTouched is set first, so touchesPhase and the handler both see the new state.
    m_isTouched = touched;
    touchesPhase(phase, touches, event);
    if (m_touchHandler)
        m_touchHandler(this, phase, touches, event);
}

void CView::TouchesBegan(const UITouchSet& t, const UIEvent* e) { Phase(kBega, true, t, e); }
void CView::TouchesMoved(const UITouchSet& t, const UIEvent* e) { Phase(kMove, true, t, e); }
void CView::TouchesEnded(const UITouchSet& t, const UIEvent* e) { Phase(kEnd, false, t, e); }
void CView::TouchesCancelled(const UITouchSet& t, const UIEvent* e) { Phase(kCanc, false, t, e); }

// ---- values -------------------------------------------------------------------

void CView::setValueAnimated(float v) { setValue(v, 0.2f, CC(std::string("sine"))); }

void CView::setValue(float v, float seconds, int32_t curve)
{
    // An unchanged value neither passes up nor restarts the animation.
    if (v == m_value)
        return;
    m_value = v;
    // PassUpValue repeats the same value, duration and curve on the parent CView, which may pass
    // it further up.
    if (m_passUpValue)
        if (auto* parent = dynamic_cast<CView*>(Superview()))
            parent->setValue(v, seconds, curve);
    CView* self = this;
    // The animator moves m_visualValue toward v and, on each step, maps the subtree from this
    // view's value.
    CAnimator::Get().Start(&m_visualValue, [self](float) { self->syncVisualValueFrom(self); }, v, seconds, curve);
}

void CView::ApplyTarget(float r)
{
    static const int32_t kHidd = CC(std::string("hidd")), kAlph = CC(std::string("alph")),
                         kRota = CC(std::string("rota")), kScal = CC(std::string("scal")),
                         kTop = CC(std::string("top")), kRigh = CC(std::string("righ"));
    // For hidd, lround sends 0.4 to shown and 0.5 to hidden. For rota, r=0.25 is a quarter turn.
    // For top and righ, r from 0 to 1 moves one edge of the clip box from -0.5 to 0.5 while the
    // other edges stay at ±0.5.
    if (m_target == kHidd)
        SetHidden(std::lround(r) != 0);
    else if (m_target == kAlph)
        SetAlpha(r);
    else if (m_target == kRota)
        SetTransform(ui::CGAffineTransform::Rotation(r * 2 * M_PI));
    else if (m_target == kScal)
        SetTransform(ui::CGAffineTransform::Scale(r, r));
    else if (m_target == kTop)
        setClipBox(this, -0.5f, -0.5f, 0.5f, r - 0.5f);
    else if (m_target == kRigh)
        setClipBox(this, -0.5f, -0.5f, r - 0.5f, 0.5f);
}

// The source's bumped value, not this view's, goes through this view's own equation.
// PassDownVisualValue hands the same source down, so one value drives a subtree with a different
// equation per view. A view without a target changes nothing itself but may still relay.
void CView::syncVisualValueFrom(CView* source)
{
    if (!source)
        return;
    if (m_target != 0)
        ApplyTarget(m_equation.Act(source->bumpedVisualValue()));
    if (m_passDownVisualValue)
        for (CView* c : subCViews())
            c->syncVisualValueFrom(source);
}

// This reads the animating value, while the next two read the stored m_value.
float CView::bumpedVisualValue() const { return CViewMath::DV_Flip(m_visualValue, m_clicks, m_bumps, m_min, m_max); }
bool CView::valueBumping() const { return CViewMath::DV_Bumping(m_value, m_clicks, m_bumps, m_min, m_max); }
float CView::bumpedStableValue() const { return CViewMath::DV_Round(m_value, m_clicks, m_bumps, m_min, m_max); }

// ---- copies -------------------------------------------------------------------

std::shared_ptr<CView> CView::duplicateNoSetUp() const
{
    // An unregistered class name falls back to a plain CView. Only frame, image, parameters and
    // handler are copied, so name, touch mode and target exist only after setUp.
    auto copy = CViewClasses::Create(ClassName());
    if (!copy)
        copy = std::make_shared<CView>();
    copy->SetFrame(Frame());
    copy->SetImage(Image());
    copy->m_params = m_params;
    copy->m_touchHandler = m_touchHandler;
    return copy;
}

std::shared_ptr<CView> CView::duplicate() const
{
    auto copy = duplicateNoSetUp();
    copy->setUp();
    return copy;
}

// Children are copied and set up first, then attached before the parent's own setUp, so that setUp
// runs with the copied subtree in place.
std::shared_ptr<CView> CView::duplicateTree() const
{
    std::vector<std::shared_ptr<CView>> kids;
    for (CView* c : subCViews())
        kids.push_back(c->duplicateTree());
    auto copy = duplicateNoSetUp();
    for (auto& k : kids)
        copy->AddSubview(k);
    copy->setUp();
    return copy;
}

// CImage defaults to ignoring touches and CFolder to passing them through; a Touch parameter
// overrides either.
void CImage::setUp() { setUpWithDefaultParams({{"Touch", "Off"}}); }
void CFolder::setUp() { setUpWithDefaultParams({{"Touch", "Thru"}}); }

// ---- CLabel -------------------------------------------------------------------

ui::UIColor ColorFromHex(const std::string& hexIn, ui::UIColor fallback)
{
    std::string hex = hexIn;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    // Six digits read as RRGGBB with full alpha and eight as RRGGBBAA; any other length or a
    // non-hex digit gives the fallback. "#FF8000" gives 1, 128/255 ≈ 0.502, 0, 1.
    if (hex.size() != 6 && hex.size() != 8)
        return fallback;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return fallback;
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    if (hex.size() == 6)
        return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, 1};
    return {((v >> 24) & 255) / 255.0, ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

void CLabel::setUp()
{
    setUpWithDefaultParams({{"Font", "LWF-Regular"}, {"Size", "12"}, {"Color", "FFFFFF"}, {"Align", "Left"}});
    m_font = Param("Font");
    // An unparsable size reads 12, and any size is then kept within 1 to 500.
    m_size = std::clamp(static_cast<double>(ToFloat(Param("Size"), 12)), 1.0, 500.0);
    m_color = ColorFromHex(Param("Color"), {1, 1, 1, 1});
    const std::string a = Lower(Param("Align"));
    // Align is case-insensitive, and unknown text means left.
    m_align = a == "center" ? 1 : a == "right" ? 2 : 0;
    setText(Param("Text"));
    // Redraws even when setText found the text unchanged, so font, size or colour changes still
    // show.
    SetNeedsDisplay();
}

void CLabel::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    SetNeedsDisplay();
}

void CLabel::Draw(ui::CGContext& context)
{
    context.DrawText(m_text, m_font, m_size, Bounds(),
                     m_align == 1 ? ui::UITextAlignment::Center
                                  : m_align == 2 ? ui::UITextAlignment::Right : ui::UITextAlignment::Left,
                     m_color);
}

} // namespace lw
