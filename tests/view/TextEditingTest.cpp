// Renaming a CText: the field takes the keyboard focus and typed text
// through the dispatcher (as the window feeds it), Return, Escape and a
// click elsewhere end the editing with the completion called once, and no
// input, however long or foreign, makes the text leave its field.

#include <gtest/gtest.h>

#include "ControlFixtures.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UIPasteboard.h"
#include "view/controls/CText.h"

using namespace lw;
using namespace lw::testview;
using ui::UIKey;

namespace {
// A CText named Name spans 100..300 by 100..120, beside a touchable Elsewhere view for clicks
// outside it; every completion call appends its text to done, so its size shows how often the
// completion ran.
struct Rename {
    Calls calls;
    std::shared_ptr<CView> root;
    CText* text = nullptr;
    std::unique_ptr<ui::UITouchDispatcher> d;
    std::vector<std::string> done;
    explicit Rename(const std::string& initial = "PRESET 1")
    {
        // An empty initial passes no Text parameter at all, so no preset text is given.
        const std::string param = initial.empty() ? "" : ",Text:\"" + initial + "\"";
        // Elsewhere covers 0..50 by 300..350, where the "click elsewhere" case taps at (20, 320).
        root = BuildTree({"100 100 300 120 Name@Class:CText" + param, "0 300 50 350 Elsewhere@Touch:Rect"}, calls);
        text = dynamic_cast<CText*>(root->V("Name"));
        d = std::make_unique<ui::UITouchDispatcher>(root);
    }
    void Start(bool selectAll, bool allCaps = true)
    {
        // allCaps defaults to true, which is why typed text comes out in capitals in the first
        // test.
        text->renameWithSelectAllAtStart(selectAll, allCaps, [this](const std::string& t) { done.push_back(t); });
    }
    void Key(UIKey k, bool shift = false) { d->Key({k, shift}); }
};
} // namespace

TEST(TextEditing, RenameWithSelectAllTypeAndReturn)
{
    Rename r;
    r.Start(true);
    EXPECT_TRUE(r.text->isRenaming());
    r.d->Text("my voice");
    EXPECT_EQ(r.text->getText(), "MY VOICE"); // typed as capitals already
    r.Key(UIKey::Return);
    EXPECT_FALSE(r.text->isRenaming());
    EXPECT_EQ(r.done, (std::vector<std::string>{"MY VOICE"}));
    // Typing after the end goes nowhere.
    r.d->Text("x");
    r.Key(UIKey::Return);
    // The field and the completion count are unchanged, so neither the typing nor the second
    // Return had any effect once editing ended.
    EXPECT_EQ(r.text->getText(), "MY VOICE");
    EXPECT_EQ(r.done.size(), 1u);
}

TEST(TextEditing, EscapeAndFocusLossEndEditingWithTheTextAsItIs)
{
    struct Case {
        const char* how;
        std::function<void(Rename&)> end;
    } cases[] = {
        {"escape", [](Rename& r) { r.Key(UIKey::Escape); }},
        {"click elsewhere", [](Rename& r) {
             r.d->Touch(1, ui::UITouchPhase::Began, {20, 320}, 0);
             r.d->Touch(1, ui::UITouchPhase::Ended, {20, 320}, 0.1);
         }},
        {"another field takes the focus", [](Rename& r) {
             auto other = std::make_shared<ui::UIView>();
             r.root->AddSubview(other);
             other->BecomeFirstResponder();
         }},
        {"renameEnd", [](Rename& r) { r.text->renameEnd(); }},
    };
    for (const Case& c : cases) {
        Rename r;
        // Without select-all, the caret starts after the preset text, and without allCaps,
        // lowercase letters stay lowercase.
        r.Start(false, false);
        // Backspace removes the "1" from "PRESET 1", and the typing then gives "PRESET 2 b" for
        // every way of ending.
        r.Key(UIKey::Backspace);
        r.d->Text("2 b");
        c.end(r);
        EXPECT_FALSE(r.text->isRenaming()) << c.how;
        EXPECT_EQ(r.done, (std::vector<std::string>{"PRESET 2 b"})) << c.how;
        // A second renameEnd after editing has already ended must not call the completion again.
        r.text->renameEnd();
        EXPECT_EQ(r.done.size(), 1u) << c.how;
    }
}

TEST(TextEditing, CaretSelectionAndThePasteboard)
{
    Rename r("ABC");
    r.Start(false, false);
    // Trace on "ABC": Left puts the caret between B and C, shift-Left selects "B", Copy puts it on
    // the pasteboard, then End and Paste give "ABCB", and Home with "é" gives "éABCB".
    r.Key(UIKey::Left);
    r.Key(UIKey::Left, true);
    r.Key(UIKey::Copy);
    EXPECT_EQ(ui::UIPasteboard::String(), "B");
    r.Key(UIKey::End);
    r.Key(UIKey::Paste);
    r.Key(UIKey::Home);
    r.d->Text("é");
    EXPECT_EQ(r.text->getText(), "éABCB");
    r.Key(UIKey::Right);
    r.Key(UIKey::Backspace); // removes "A"
    r.Key(UIKey::Backspace); // then all of "é", not one byte of it
    EXPECT_EQ(r.text->getText(), "BCB");
    r.Key(UIKey::SelectAll);
    r.Key(UIKey::Cut);
    EXPECT_EQ(r.text->getText(), "");
    EXPECT_EQ(ui::UIPasteboard::String(), "BCB");
    // Composing with an input method shows the text but commits nothing.
    r.d->MarkedText("にほ");
    EXPECT_EQ(r.text->getText(), "");
    r.d->Text("日本");
    EXPECT_EQ(r.text->getText(), "日本");
    // Once the composition is committed, no marked text remains.
    EXPECT_EQ(r.text->m_textField->MarkedText(), "");
}

TEST(TextEditing, ForeignAndLongInputStaysInsideTheField)
{
    struct Case {
        const char* what;
        std::string input;
        bool editing;
    } cases[] = {
        {"300 characters shown", std::string(300, 'W'), false},
        {"300 characters edited", std::string(300, 'W'), true},
        {"non-ASCII", "Ünïcödé ΦΩ Жж 日本語 🎤 mixed ünd lång", true},
        {"invalid bytes", std::string("ab\xff\xfe\xc3(cd\x80", 9) + std::string(40, 'M'), false},
    };
    for (const Case& c : cases) {
        // An empty preset makes each case's input the whole text.
        Rename r("");
        if (c.editing) {
            r.Start(false, false);
            r.d->Text(c.input);
        } else {
            r.text->setText(c.input);
        }
        // Four hundred points at scale 2 give 800 × 800 pixels, so the field's points 100..300
        // become pixels 200..600, and the check below allows two pixels (one point) of slack on
        // each side.
        ui::UICompositor comp(r.root, {400, 400}, 2);
        comp.Render();
        // Ink only between x 100 and 300 (a point of slack for the caret),
        // and the text kept whole and valid.
        const auto rgba = comp.Image()->RGBA();
        const int w = comp.Image()->PixelWidth();
        int inkOutside = 0, inkInside = 0;
        // Pixel rows 160..280 are points 80..140, a band around the field's 100..120.
        for (int y = 160; y < 280; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // A pixel counts as ink when its red, green and blue add up to more than 60.
                const bool ink = p[0] + p[1] + p[2] > 60;
                (x < 198 || x > 602 ? inkOutside : inkInside) += ink;
            }
        EXPECT_EQ(inkOutside, 0) << c.what;
        // Requiring some ink inside keeps an empty rendering from passing.
        EXPECT_GT(inkInside, 200) << c.what;
        if (c.editing) {
            // Edited input, foreign text included, must be kept byte for byte.
            EXPECT_EQ(r.text->getText(), c.input) << c.what;
        }
    }
}

TEST(TextEditing, TheCaretAndSelectionShowOnlyWhileRenaming)
{
    // Left-aligned "AB": the caret goes right after the text; a selection
    // lights the text's background.
    Calls calls;
    auto root = BuildTree({"100 100 300 120 Name@Class:CText,Text:AB,Align:L"}, calls);
    auto* text = dynamic_cast<CText*>(root->V("Name"));
    ui::UICompositor comp(root, {400, 200}, 2);
    auto litColumns = [&](double x0, double x1) {
        comp.RenderAll();
        const auto rgba = comp.Image()->RGBA();
        const int w = comp.Image()->PixelWidth();
        int lit = 0;
        // Column bounds are given in points and doubled for scale 2; each pixel column counts
        // once, at the first bright red pixel found in rows 190..250 (points 95..125).
        for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
            for (int y = 190; y < 250; ++y)
                if (rgba[(static_cast<size_t>(y) * w + x) * 4] > 100) {
                    ++lit;
                    break;
                }
        return lit;
    };
    // The x position in points where the drawn "AB" ends, measured at the size the field fits its
    // text to.
    const double end = 100 + text->m_textField->TextWidthAt("AB", text->m_textField->FittedSize());
    EXPECT_EQ(litColumns(end + 0.5, end + 6), 0);
    text->renameWithSelectAllAtStart(false, false, nullptr);
    // The range starts half a point before the end so that a caret drawn right at the end of the
    // text is counted.
    EXPECT_GT(litColumns(end - 0.5, end + 6), 1); // the caret
    const int plain = litColumns(100, end);
    text->m_textField->KeyDown({UIKey::SelectAll, false});
    // Selecting all must light more columns over the text than the plain text alone does.
    EXPECT_GT(litColumns(100, end), plain);
    // The image is written only when this environment variable names a directory.
    if (const char* dir = std::getenv("LARKWELL_LOOK_DIR"))
        comp.WritePNG(std::string(dir) + "/editing.png");
    text->renameEnd();
    // After renameEnd, the caret columns past the text are dark again.
    EXPECT_EQ(litColumns(end + 0.5, end + 6), 0);
}
