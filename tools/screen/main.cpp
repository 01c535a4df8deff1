// larkwell-export-screen: turns the screen's drawings (SVG, one per layout)
// into the "Screen" data set: for every layout and scale a layer list
// "Layers.txt" and one PNG per layer, packed as the unit reads them. Run by
// the build; the same drawing always gives the same bytes.
//
//   larkwell-export-screen OUTPUT.lwd [--dir DIR] LAYOUT=FILE.svg...
//
// --dir also writes each layout and scale as a folder (DIR/LAYOUT/SCALE/)
// that larkwell-viewer --list reads.
//
// How a drawing marks its layers (see assets/screen/README.md): a <g> with an
// inkscape:label is a layer named by the label; data-lw holds its parameter
// string, data-tag its tag, data-alpha its opacity, data-visible="0" hides
// it, data-cut="1" lets the exporter keep a layer's sparse drawing as
// pieces cut to its ink (children "Art", "Art 2", ...; a container's own
// drawing always may be). A <rect data-frame> inside it gives the layer's rectangle (else the
// extent of what it draws). Everything else inside the group that is not a
// layer is the layer's own image.

#include "tools/screen/SvgLayers.h"
#include "tools/WholeFile.h"

#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lw;

namespace {

constexpr uint32_t kScreenSeed = 0x4C575343u;
// Scale 3 would add half again to every binary that embeds the data set;
// the compositor scales the 2x images for a 3x display instead.
constexpr int kScales[] = {1, 2};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: larkwell-export-screen OUTPUT.lwd [--dir DIR] LAYOUT=FILE.svg...\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::path dir;
    std::vector<std::pair<std::string, std::string>> layouts;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = argv[++i];
            continue;
        }
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "larkwell-export-screen: %s is no LAYOUT=FILE.svg\n", argv[i]);
            return 2;
        }
        layouts.emplace_back(std::string(static_cast<const char*>(argv[i]), eq), std::string(eq + 1));
    }

    CPlist set{CPlist::Dictionary{}};
    for (const auto& [layout, file] : layouts) {
        std::string error;
        auto drawing = screen::SvgDrawing::Load(file, error);
        if (!drawing) {
            std::fprintf(stderr, "larkwell-export-screen: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
        for (int scale : kScales) {
            screen::ExportedList list;
            if (!drawing->Export(scale, list, error)) {
                std::fprintf(stderr, "larkwell-export-screen: %s at scale %d: %s\n", file.c_str(), scale, error.c_str());
                return 1;
            }
            const std::string prefix = layout + "/" + std::to_string(scale) + "/";
            set.Set(prefix + "Layers.txt", CPlist(std::vector<uint8_t>(list.text.begin(), list.text.end())));
            for (const auto& [key, png] : list.images)
                set.Set(prefix + key, CPlist(png));
            if (!dir.empty()) {
                const fs::path sub = dir / layout / std::to_string(scale);
                std::error_code ec;
                fs::remove_all(sub, ec);
                fs::create_directories(sub, ec);
                bool ok = tools::WriteWholeFile(sub / "Layers.txt", std::vector<uint8_t>(list.text.begin(), list.text.end()));
                for (const auto& [key, png] : list.images)
                    ok = ok && tools::WriteWholeFile(sub / key, png);
                if (!ok) {
                    std::fprintf(stderr, "larkwell-export-screen: cannot write %s\n", sub.string().c_str());
                    return 1;
                }
            }
        }
    }
    const auto packed = CPackedDictionary::Encode(set);
    if (!packed || !tools::WriteWholeFile(out, CPacker::Pack(*packed, CPacker::Mode::X, kScreenSeed))) {
        std::fprintf(stderr, "larkwell-export-screen: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
