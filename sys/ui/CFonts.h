#pragma once
// The product's three fonts, "LWF-Regular", "LWF-Regular-Mono" and
// "LWF-Bold": open-licence font files from Debian (DejaVu Sans, DejaVu Sans
// Mono, DejaVu Sans Bold), with "SF Compact Rounded" (Inter Medium, from
// fonts-inter) for text views and "Courier" (DejaVu Sans Mono) as their
// fallback for unknown names, "Inter", "Inter-Bold" (fonts-inter), "B612"
// and "B612-Bold" (fonts-b612) for text drawn at run time, copied beside the build at configure time and
// opened privately with FreeType: nothing is installed or registered with
// fontconfig. Files are looked for in $LARKWELL_FONT_DIR, then the build's
// font folder, then Debian's own folder. Main thread.

#include <string>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

namespace lw::ui {

class CFonts {
public:
    // The font face of a product font name; an unknown name falls back to
    // "LWF-Regular". Null only when no font file can be found at all.
    static cairo_font_face_t* Face(const std::string& name);
    // True when all three fonts were found.
    static bool Available();
    // The names of the three fonts.
    static std::vector<std::string> Names();
    // True when the name is one of ours and its file was found.
    static bool Has(const std::string& name);
    // The height of capital letters at size 1 (unknown names: LWF-Regular's).
    static double CapHeight(const std::string& name);
    // The file a font name was loaded from ("" when missing).
    static std::string FileOf(const std::string& name);
};

} // namespace lw::ui
