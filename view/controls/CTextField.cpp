/*
 * Implements CTextField: UTF-8 helpers keep the text valid and on one line, the editing methods
 * move a byte-offset caret and anchor over it, and Draw fits, scrolls or cuts it into the bounds.
 * Each edit path (SetText, InsertText, paste, backspace, delete, cut) goes through ValidUtf8 or
 * Replace, so m_text stays valid UTF-8 and the caret and anchor stay on character starts. Marked
 * text is kept apart from m_text until InsertText commits it, and Shown splices it in at the caret
 * for measuring and drawing. Editing means holding the first responder, so BeginEditing must run
 * before KeyDown, InsertText or SetMarkedText act.
 */
#include "view/controls/CTextField.h"

#include "sys/ui/UIPasteboard.h"

#include <cmath>

namespace lw {

// ---- UTF-8 ------------------------------------------------------------------

namespace {
// Decodes one code point at s[i]; its length in n (1 for an invalid byte,
// with cp = U+FFFD).
char32_t Decode(const std::string& s, size_t i, size_t& n)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    n = 1;
    if (c < 0x80)
        return c;
    // Lead bytes C0 and C1 get length 0 here, so two-byte overlong forms never decode. Stray
    // continuation bytes and F5 and above also get length 0.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (!len || i + len > s.size())
        return 0xFFFD;
    // Keeps the payload bits of the lead byte. For example, "é" is C3 A9: 0xC3 & 0x1F = 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    n = static_cast<size_t>(len);
    return cp;
}

void Encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Upper(char32_t c)
{
    // Lowercase letters that sit 0x20 above their capitals: ASCII, Latin-1 except ÷ (F7), Greek
    // except final sigma (3C2), and Cyrillic а..я. For example, à (E0) becomes À (C0).
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Cyrillic ѐ..џ sit 0x50 above Ѐ..Џ.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) // Latin Extended-A pairs
        return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? (c % 2 == 0 ? c - 1 : c) : (c % 2 ? c - 1 : c);
    return c;
}

size_t PrevChar(const std::string& s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the previous character.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

size_t NextChar(const std::string& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    size_t n = 1;
    // An invalid byte advances by one, the same step ValidUtf8 takes.
    Decode(s, i, n);
    return i + n;
}

// A context for measuring text outside a drawing pass.
ui::CGContext& Measure()
{
    // Built on the first call and kept, so measurements without a drawing context are taken at
    // scale 1.
    static auto image = ui::UIImage::Create(1, 1, 1);
    static ui::CGContext ctx(image);
    return ctx;
}
} // namespace

std::string ValidUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        const char32_t cp = Decode(s, i, n);
        if (cp == 0)
            ; // a NUL would end the text for the drawing library
        else if (cp == 0xFFFD && n == 1 && static_cast<unsigned char>(s[i]) >= 0x80)
            Encode(0xFFFD, out);
        else
            out.append(s, i, n);
        i += n;
    }
    return out;
}

std::string UpperUtf8(const std::string& s)
{
    // Validating first means Decode below meets only whole characters, and U+FFFD passes through
    // Upper unchanged.
    const std::string v = ValidUtf8(s);
    std::string out;
    for (size_t i = 0; i < v.size();) {
        size_t n = 1;
        Encode(Upper(Decode(v, i, n)), out);
        i += n;
    }
    return out;
}

// ---- the field ------------------------------------------------------------------

void CTextField::SetText(const std::string& utf8)
{
    std::string t = ValidUtf8(utf8);
    // One line: line breaks from a paste or a layer become blanks.
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    // An unchanged text keeps the caret, selection and marked text.
    if (t == m_text)
        return;
    m_text = std::move(t);
    m_caret = m_anchor = m_text.size();
    m_marked.clear();
    SetNeedsDisplay();
}

void CTextField::SetFont(const std::string& name, double pointSize, double minimumSize)
{
    m_font = name;
    m_size = pointSize;
    m_minSize = minimumSize;
    SetNeedsDisplay();
}

void CTextField::SetColor(const ui::UIColor& c)
{
    m_color = c;
    SetNeedsDisplay();
}

void CTextField::SetAlignment(ui::UITextAlignment a)
{
    m_align = a;
    SetNeedsDisplay();
}

double CTextField::TextWidthAt(const std::string& s, double size, ui::CGContext* ctx) const
{
    return (ctx ? *ctx : Measure()).TextWidth(s, m_font, size);
}

double CTextField::FittedSize(ui::CGContext* ctx) const
{
    const double w = TextWidthAt(Shown(), m_size, ctx), room = Bounds().width;
    // The !(w > 0) test also catches a zero or NaN width.
    if (w <= room || !(w > 0))
        return m_size;
    // A hair under the exact fit: glyph widths move a little with the size
    // and the pixel scale, and a fitted text must never be cut.
    double size = std::max(m_minSize, m_size * room / w * 0.995);
    for (int i = 0; i < 4 && size > m_minSize; ++i) {
        const double at = TextWidthAt(Shown(), size, ctx);
        if (at <= room)
            break;
        size = std::max(m_minSize, size * room / at * 0.995);
    }
    return size;
}

std::string CTextField::Shown() const
{
    if (m_marked.empty())
        return m_text;
    return m_text.substr(0, m_caret) + m_marked + m_text.substr(m_caret);
}

void CTextField::BeginEditing(bool selectAll)
{
    // IsEditing is IsFirstResponder, so becoming first responder is what starts editing.
    SetUserInteractionEnabled(true);
    BecomeFirstResponder();
    m_caret = m_text.size();
    // With selectAll the anchor goes to 0 and the caret to the end, so typing replaces the whole
    // text.
    m_anchor = selectAll ? 0 : m_caret;
    m_marked.clear();
    SetNeedsDisplay();
}

void CTextField::DidResignFirstResponder()
{
    // Uncommitted composition is dropped and the selection collapses before the delegate hears
    // that editing ended.
    m_marked.clear();
    m_anchor = m_caret;
    SetNeedsDisplay();
    if (m_didEndEditing)
        m_didEndEditing();
}

void CTextField::Replace(const std::string& with)
{
    const size_t a = SelectionStart(), b = SelectionEnd();
    // Example: "abcd" with bytes 1..3 selected and with = "X" gives "aXd", and the caret lands at
    // 2, after the inserted text.
    m_text = m_text.substr(0, a) + with + m_text.substr(b);
    m_caret = m_anchor = a + with.size();
    SetNeedsDisplay();
}

void CTextField::InsertText(const std::string& utf8)
{
    if (!IsEditing())
        return;
    std::string t = ValidUtf8(utf8);
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    // Committed text ends the composition, so the marked preview is cleared before the insertion.
    // A paste also lands here, so it is cleaned and capitalised the same way as typing.
    m_marked.clear();
    Replace(m_allCaps ? UpperUtf8(t) : t);
}

void CTextField::SetMarkedText(const std::string& utf8)
{
    if (!IsEditing())
        return;
    // Marked text stays out of m_text. Shown and Draw place it at the caret until InsertText
    // commits it.
    m_marked = ValidUtf8(utf8);
    SetNeedsDisplay();
}

bool CTextField::KeyDown(const ui::UIKeyPress& k)
{
    if (!IsEditing())
        return false;
    using ui::UIKey;
    // The selection is read before any key changes it. The move lambda extends the selection with
    // Shift and otherwise collapses it to the new caret.
    const size_t a = SelectionStart(), b = SelectionEnd();
    auto move = [&](size_t to) {
        m_caret = to;
        if (!k.shift)
            m_anchor = to;
        SetNeedsDisplay();
    };
    switch (k.key) {
    case UIKey::Return:
        // Without a delegate, Return always ends editing. It is consumed either way.
        if (!m_shouldReturn || m_shouldReturn())
            ResignFirstResponder();
        return true;
    case UIKey::Escape: ResignFirstResponder(); return true;
    case UIKey::Backspace:
        if (a == b)
            m_anchor = PrevChar(m_text, m_caret), m_caret = b;
        Replace("");
        return true;
    case UIKey::Delete:
        if (a == b)
            m_anchor = NextChar(m_text, m_caret), m_caret = a;
        Replace("");
        return true;
    // Without Shift, a selection collapses to its start rather than moving one character.
    case UIKey::Left: move(a != b && !k.shift ? a : PrevChar(m_text, m_caret)); return true;
    case UIKey::Right: move(a != b && !k.shift ? b : NextChar(m_text, m_caret)); return true;
    // A single line has no rows, so Up and Down act as Home and End.
    case UIKey::Home: case UIKey::Up: move(0); return true;
    case UIKey::End: case UIKey::Down: move(m_text.size()); return true;
    case UIKey::SelectAll:
        m_anchor = 0, m_caret = m_text.size();
        SetNeedsDisplay();
        return true;
    case UIKey::Copy:
    case UIKey::Cut:
        if (a != b) {
            ui::UIPasteboard::SetString(m_text.substr(a, b - a));
            if (k.key == UIKey::Cut)
                Replace("");
        }
        return true;
    case UIKey::Paste: InsertText(ui::UIPasteboard::String()); return true;
    // Keys not handled here return false so that other handlers can take them.
    default: return false;
    }
}

void CTextField::Draw(ui::CGContext& ctx)
{
    const ui::CGRect b = Bounds();
    const std::string shown = Shown();
    const double size = FittedSize(&ctx);
    std::string line = shown;
    double w = TextWidthAt(line, size, &ctx);
    double x0; // left of the text
    if (IsEditing()) {
        // Scrolled so that the caret stays inside the field.
        const double caretX = TextWidthAt(shown.substr(0, m_caret + m_marked.size()), size, &ctx);
        x0 = m_align == ui::UITextAlignment::Left ? b.x
             : m_align == ui::UITextAlignment::Right ? b.MaxX() - w : b.MidX() - w / 2;
        if (w > b.width)
            x0 = std::min(b.x, std::max(b.MaxX() - w, b.MaxX() - 2 - caretX));
    } else {
        // Shown: cut with an ellipsis when even the smallest size is too wide.
        if (w > b.width + 0.5) {
            // Removes whole characters from the end until the rest plus "…" fits. If nothing fits,
            // only "…" is left.
            while (!line.empty() && TextWidthAt(line + "\u2026", size, &ctx) > b.width)
                line.erase(PrevChar(line, line.size()));
            line += "\u2026";
            w = TextWidthAt(line, size, &ctx);
        }
        // Alignment is resolved into x0 here, so DrawText is always called left-aligned.
        x0 = m_align == ui::UITextAlignment::Left ? b.x
             : m_align == ui::UITextAlignment::Right ? b.MaxX() - w : b.MidX() - w / 2;
    }
    ctx.Save();
    // Wide glyphs and the caret may reach a little past the ends, never further.
    ctx.ClipToRect({b.x - 1, b.y - b.height, b.width + 2, b.height * 3});
    const double capH = size * 0.72, midY = b.MidY();
    if (IsEditing() && SelectionStart() != SelectionEnd()) {
        const double sx = x0 + TextWidthAt(shown.substr(0, SelectionStart()), size, &ctx);
        const double ex = x0 + TextWidthAt(shown.substr(0, SelectionEnd()), size, &ctx);
        // The selection is painted before the text so that the glyphs stay on top of it.
        ctx.FillRect({sx, midY - capH * 0.8, ex - sx, capH * 1.6}, {m_tint.r, m_tint.g, m_tint.b, 0.3});
    }
    ctx.DrawText(line, m_font, size, {x0, b.y, std::max(w, 1.0), b.height}, ui::UITextAlignment::Left, m_color);
    if (IsEditing()) {
        if (!m_marked.empty()) {
            const double mx = x0 + TextWidthAt(shown.substr(0, m_caret), size, &ctx);
            const double mw = TextWidthAt(m_marked, size, &ctx);
            // The underline marking composed text sits below the middle line and is at least one
            // point thick.
            ctx.FillRect({mx, midY + capH * 0.65, mw, std::max(1.0, size * 0.06)}, m_color);
        }
        const double cx = x0 + TextWidthAt(shown.substr(0, m_caret + m_marked.size()), size, &ctx);
        ctx.FillRect({cx, midY - capH * 0.8, std::max(1.5, size * 0.07), capH * 1.6}, m_tint);
    }
    ctx.Restore();
}

} // namespace lw
