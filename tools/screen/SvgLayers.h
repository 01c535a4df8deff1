#pragma once
// A screen drawing in SVG read as layers, and its export at a scale into the
// layer-list form (Layers.txt and one PNG per layer with an image). The
// tree comes from libxml2; librsvg measures and renders each layer's own
// artwork in place, with everything else of the drawing left out.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lw::screen {

struct ExportedList {
    std::string text;                                  // Layers.txt
    std::map<std::string, std::vector<uint8_t>> images; // key -> PNG bytes
};

class SvgDrawing {
public:
    static std::unique_ptr<SvgDrawing> Load(const std::string& file, std::string& error);
    ~SvgDrawing();
    bool Export(int scale, ExportedList& out, std::string& error);

    struct Layer {
        std::string name, params, tag;
        double alpha = 1;
        bool visible = true;
        bool cut = false; // its own drawing may be cut into pieces (data-cut="1")
        int depth = 1;
        int art = -1;   // id number of its artwork group, -1 none
        int frame = -1; // id number of its frame rect, -1 none
        std::vector<int> children; // in document order (back to front)
    };

private:
    SvgDrawing() = default;
    std::vector<Layer> m_layers; // [0] is the root
    void* m_handle = nullptr;    // RsvgHandle
    double m_width = 0, m_height = 0;
};

} // namespace lw::screen
