#include "sys/ui/CFonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#ifndef LARKWELL_FONT_DIR
#define LARKWELL_FONT_DIR ""
#endif

namespace lw::ui {

namespace {
struct FontEntry {
    const char* name;
    const char* file;
};
constexpr FontEntry kFonts[] = {
    {"LWF-Regular", "DejaVuSans.ttf"},
    {"LWF-Regular-Mono", "DejaVuSansMono.ttf"},
    {"LWF-Bold", "DejaVuSans-Bold.ttf"},
    // The lens and editable texts: Inter Medium, an open face drawn for
    // screens with wide, open curves close to the rounded compact face
    // the design names.
    {"SF Compact Rounded", "Inter-Medium.otf"},
    // The fixed-pitch fallback of text views whose font is unknown.
    {"Courier", "DejaVuSansMono.ttf"},
    // Text drawn at run time: labels of menus and alerts in Inter, the
    // lens' lines in B612, a face drawn for legibility on cockpit displays.
    {"Inter", "Inter-Medium.otf"},
    {"Inter-Bold", "Inter-Bold.otf"},
    {"B612", "B612-Regular.otf"},
    {"B612-Bold", "B612-Bold.otf"},
};
constexpr int kProductFonts = 3; // the first three: Names() and Available()

struct Loaded {
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    std::string path;
};

struct Registry {
    FT_Library library = nullptr;
    std::map<std::string, Loaded> faces;
    Registry()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
};

Registry& Reg()
{
    static Registry r; // lives for the process, as the platform's fonts do
    return r;
}

std::string FindFile(const char* file)
{
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("LARKWELL_FONT_DIR"))
        dirs.emplace_back(env);
    dirs.emplace_back(LARKWELL_FONT_DIR);
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/opentype/inter");
    dirs.emplace_back("/usr/share/fonts/opentype/b612");
    for (const auto& d : dirs) {
        if (d.empty())
            continue;
        std::error_code ec;
        const auto p = std::filesystem::path(d) / file;
        if (std::filesystem::is_regular_file(p, ec))
            return p.string();
    }
    return {};
}

Loaded* Load(const std::string& name)
{
    Registry& r = Reg();
    auto it = r.faces.find(name);
    if (it != r.faces.end())
        return it->second.cairoFace ? &it->second : nullptr;
    Loaded& l = r.faces[name];
    const FontEntry* entry = nullptr;
    for (const auto& f : kFonts)
        if (name == f.name)
            entry = &f;
    if (!entry || !r.library)
        return nullptr;
    l.path = FindFile(entry->file);
    if (l.path.empty() || FT_New_Face(r.library, l.path.c_str(), 0, &l.face) != 0)
        return nullptr;
    l.cairoFace = cairo_ft_font_face_create_for_ft_face(l.face, 0);
    return &l;
}
} // namespace

cairo_font_face_t* CFonts::Face(const std::string& name)
{
    if (Loaded* l = Load(name))
        return l->cairoFace;
    if (Loaded* l = Load("LWF-Regular"))
        return l->cairoFace;
    return nullptr;
}

bool CFonts::Available()
{
    for (int i = 0; i < kProductFonts; ++i)
        if (!Load(kFonts[i].name))
            return false;
    return true;
}

std::vector<std::string> CFonts::Names()
{
    std::vector<std::string> n;
    for (int i = 0; i < kProductFonts; ++i)
        n.emplace_back(kFonts[i].name);
    return n;
}

bool CFonts::Has(const std::string& name) { return Load(name) != nullptr; }

double CFonts::CapHeight(const std::string& name)
{
    Loaded* l = Load(name);
    if (!l)
        l = Load("LWF-Regular");
    if (!l || !l->face || l->face->units_per_EM == 0)
        return 0.7;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(l->face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0)
        return static_cast<double>(os2->sCapHeight) / l->face->units_per_EM;
    // Older tables carry no cap height: measure the capital H.
    if (FT_Set_Char_Size(l->face, 0, static_cast<FT_F26Dot6>(l->face->units_per_EM) * 64, 72, 72) == 0 &&
        FT_Load_Char(l->face, 'H', FT_LOAD_NO_SCALE) == 0)
        return static_cast<double>(l->face->glyph->metrics.height) / l->face->units_per_EM;
    return 0.7;
}

std::string CFonts::FileOf(const std::string& name)
{
    Loaded* l = Load(name);
    return l ? l->path : std::string();
}

} // namespace lw::ui
