/*
 * Loads an SVG drawing whose layers are `<g>` groups with an inkscape:label and exports each layer
 * as a line of text plus PNG images. Load walks the layer tree once, records a Layer per group
 * with the root at index 0, and moves each layer's own non-layer drawing into a generated
 * `lwart-N` group. It also hides any `data-frame` rect as `lwframe-N` and hands the rewritten XML
 * to librsvg. Export then measures layer bounds children first, renders each layer's art at the
 * scale whole or cut into ink pieces, stores identical PNGs once, and writes the table front to
 * back. Export relies on the handle and size that only a successful Load sets.
 */
#include "tools/screen/SvgLayers.h"
#include "tools/screen/ArtPieces.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace lw::screen {

namespace {

constexpr const char* kInkscapeNs = "http://www.inkscape.org/namespaces/inkscape";

// An absent attribute and an empty one both give an empty string; the libxml copy is freed here
// either way.
std::string Attr(xmlNode* n, const char* name, const char* ns = nullptr)
{
    xmlChar* v = ns ? xmlGetNsProp(n, BAD_CAST name, BAD_CAST ns) : xmlGetProp(n, BAD_CAST name);
    if (!v)
        return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

bool HasAttr(xmlNode* n, const char* name) { return xmlHasProp(n, BAD_CAST name) != nullptr; }

bool IsElement(xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// A `<g>` with no label, or an empty one, is not a layer and is treated as ordinary drawing of its
// parent layer.
bool IsLayer(xmlNode* n) { return IsElement(n, "g") && !Attr(n, "label", kInkscapeNs).empty(); }

// A bounding box where `empty` means "no box yet". Add unions boxes, skips empty ones, and takes
// the other box whole while this one is still empty.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void Add(const Rect& r)
    {
        if (r.empty)
            return;
        if (empty) {
            *this = r;
            return;
        }
        x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
};

// The surface is (x1 - x0) by (y1 - y0) pixels, and the translate comes before the scale, so x0
// and y0 are output pixels. At scale 2 with x0 = 100, drawing x = 50 lands on surface column 0. On
// failure art.surface stays set, and Art's destructor frees it.
bool Render(RsvgHandle* h, const std::string& id, const RsvgRectangle& viewport, int scale, int x0, int y0, int x1,
            int y1, Art& art, std::string& error)
{
    art.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    art.x0 = x0, art.y0 = y0, art.width = x1 - x0, art.height = y1 - y0;
    cairo_t* cr = cairo_create(art.surface);
    cairo_translate(cr, -x0, -y0);
    cairo_scale(cr, scale, scale);
    GError* gerr = nullptr;
    const bool ok = rsvg_handle_render_layer(h, cr, id.c_str(), &viewport, &gerr);
    cairo_destroy(cr);
    cairo_surface_flush(art.surface);
    if (!ok) {
        error = gerr ? gerr->message : "librsvg failed";
        if (gerr)
            g_error_free(gerr);
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<SvgDrawing> SvgDrawing::Load(const std::string& file, std::string& error)
{
    // NONET keeps libxml2 from fetching anything over the network; HUGE lifts its size limits for
    // large drawings.
    xmlDoc* doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) {
        error = "not readable as XML";
        return nullptr;
    }
    std::unique_ptr<SvgDrawing> d(new SvgDrawing);
    xmlNode* svg = xmlDocGetRootElement(doc);
    xmlNode* rootLayer = nullptr;
    // Only direct children of the root `<svg>` are searched, and the first layer found is the only
    // one walked.
    for (xmlNode* c = svg ? svg->children : nullptr; c && !rootLayer; c = c->next)
        if (IsLayer(c))
            rootLayer = c;
    if (!rootLayer) {
        xmlFreeDoc(doc);
        error = "no top-level layer group (a <g> with an inkscape:label)";
        return nullptr;
    }
    // One counter numbers both frame and art ids, so each generated id is distinct.
    int nextId = 0;
    // Each layer's own drawing moves into one group of its own, so librsvg
    // can render it apart from its child layers.
    std::function<int(xmlNode*, int)> walk = [&](xmlNode* g, int depth) -> int {
        // The index is taken before any recursion. The back() reference lives only in this block
        // because the recursive emplace_back below can reallocate m_layers; later writes go
        // through m_layers[index].
        const int index = static_cast<int>(d->m_layers.size());
        d->m_layers.emplace_back();
        {
            Layer& l = d->m_layers.back();
            l.name = Attr(g, "label", kInkscapeNs);
            l.params = Attr(g, "data-lw");
            l.tag = Attr(g, "data-tag");
            l.depth = depth;
            if (HasAttr(g, "data-alpha"))
                l.alpha = std::atof(Attr(g, "data-alpha").c_str());
            l.visible = Attr(g, "data-visible") != "0";
            l.cut = Attr(g, "data-cut") == "1";
        }
        xmlNode* art = nullptr;
        // The children are copied first because the loop unlinks and moves nodes, which would
        // break following c->next.
        std::vector<xmlNode*> kids;
        for (xmlNode* c = g->children; c; c = c->next)
            kids.push_back(c);
        std::vector<int> children;
        for (xmlNode* c : kids) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (IsLayer(c)) {
                children.push_back(walk(c, depth + 1));
            } else if (IsElement(c, "rect") && HasAttr(c, "data-frame")) {
                const int id = nextId++;
                xmlSetProp(c, BAD_CAST "id", BAD_CAST("lwframe-" + std::to_string(id)).c_str());
                xmlSetProp(c, BAD_CAST "fill", BAD_CAST "none");
                xmlSetProp(c, BAD_CAST "stroke", BAD_CAST "none");
                d->m_layers[index].frame = id;
            } else {
                // The first non-layer element creates the art group in its own place, and every
                // later one moves into it. All of a layer's own drawing therefore renders at that
                // first element's position among its child layers. Text and comment nodes were
                // skipped above and stay where they are.
                if (!art) {
                    const int id = nextId++;
                    art = xmlNewNode(nullptr, BAD_CAST "g");
                    xmlSetProp(art, BAD_CAST "id", BAD_CAST("lwart-" + std::to_string(id)).c_str());
                    xmlAddPrevSibling(c, art);
                    d->m_layers[index].art = id;
                }
                xmlUnlinkNode(c);
                xmlAddChild(art, c);
            }
        }
        d->m_layers[index].children = std::move(children);
        return index;
    };
    walk(rootLayer, 1);

    xmlChar* mem = nullptr;
    int size = 0;
    // The rewritten document, not the file on disk, is what librsvg reads, so the generated ids
    // exist for it.
    xmlDocDumpMemory(doc, &mem, &size);
    xmlFreeDoc(doc);
    GError* gerr = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(mem, static_cast<gsize>(size), &gerr);
    xmlFree(mem);
    if (!h) {
        error = gerr ? gerr->message : "librsvg cannot read it";
        if (gerr)
            g_error_free(gerr);
        return nullptr;
    }
    // Text in the drawing is rendered with the fonts fontconfig finds, at
    // 96 points per inch so that one SVG unit is one point.
    rsvg_handle_set_dpi(h, 96);
    // The intrinsic size in pixels at 96 dpi, one pixel per SVG unit, bounds the viewport and all
    // later geometry.
    gdouble w = 0, hh = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh)) {
        g_object_unref(h);
        error = "the drawing has no width and height";
        return nullptr;
    }
    d->m_handle = h;
    d->m_width = w;
    d->m_height = hh;
    return d;
}

SvgDrawing::~SvgDrawing()
{
    if (m_handle)
        g_object_unref(static_cast<RsvgHandle*>(m_handle));
}

bool SvgDrawing::Export(int scale, ExportedList& out, std::string& error)
{
    auto* h = static_cast<RsvgHandle*>(m_handle);
    const RsvgRectangle viewport{0, 0, m_width, m_height};
    // The ink extents of one generated element, or an empty Rect when librsvg cannot measure it or
    // it has no area. logicalOf below takes the logical box and has no area test.
    auto ink = [&](const std::string& id) {
        RsvgRectangle r{}, logical{};
        Rect rect;
        if (rsvg_handle_get_geometry_for_layer(h, ("#" + id).c_str(), &viewport, &r, &logical, nullptr)
            && r.width > 0 && r.height > 0)
            rect = {r.x, r.y, r.x + r.width, r.y + r.height, false};
        return rect;
    };
    auto logicalOf = [&](const std::string& id) {
        RsvgRectangle r{}, logical{};
        Rect rect;
        if (rsvg_handle_get_geometry_for_layer(h, ("#" + id).c_str(), &viewport, &r, &logical, nullptr))
            rect = {logical.x, logical.y, logical.x + logical.width, logical.y + logical.height, false};
        return rect;
    };
    // Frames first, children before parents: a layer without a frame rect
    // covers its own drawing and its children.
    std::vector<Rect> frames(m_layers.size());
    // Post-order walk: a layer's frame may be the union of its children's frames, so theirs are
    // computed first.
    std::function<void(int)> measure = [&](int i) {
        const Layer& l = m_layers[i];
        for (int c : l.children)
            measure(c);
        if (l.frame >= 0) {
            frames[i] = logicalOf("lwframe-" + std::to_string(l.frame));
            return;
        }
        Rect r;
        if (l.art >= 0)
            r.Add(ink("lwart-" + std::to_string(l.art)));
        for (int c : l.children)
            r.Add(frames[c]);
        frames[i] = r;
    };
    measure(0);

    // Identical pictures (the 49 registers' shadows, a row of sliders) are
    // kept once, under the first layer's key, so a screen decodes and holds
    // each once.
    std::map<std::vector<uint8_t>, std::string> shared;
    // PNGs are keyed by their bytes, so the first layer to produce an image names it and later
    // identical ones get that key back. An all-transparent piece gives an empty key and no image.
    auto Share = [&](std::vector<uint8_t> png, const std::string& key) -> std::string {
        if (png.empty())
            return {};
        const auto [it, fresh] = shared.emplace(png, key);
        if (fresh)
            out.images[key] = std::move(png);
        return it->second;
    };

    char header[128];
    std::snprintf(header, sizeof header, "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @%d)\n", scale);
    out.text = header;
    std::vector<std::string> path;
    std::function<bool(int)> emit = [&](int i) -> bool {
        const Layer& l = m_layers[i];
        // `|` separates path levels and `@` starts the parameters in the layer column, so a name
        // holding either would be misread.
        if (l.name.find('|') != std::string::npos || l.name.find('@') != std::string::npos) {
            error = "layer name \"" + l.name + "\" holds | or @";
            return false;
        }
        const Rect& f = frames[i];
        // Pixel-snapped: the drawing keeps to whole points, so at whole
        // scales edges land on pixel edges.
        const int left = f.empty ? 0 : static_cast<int>(std::floor(f.x0 * scale + 1e-6));
        const int top = f.empty ? 0 : static_cast<int>(std::floor(f.y0 * scale + 1e-6));
        const int right = f.empty ? left : static_cast<int>(std::ceil(f.x1 * scale - 1e-6));
        const int bottom = f.empty ? top : static_cast<int>(std::ceil(f.y1 * scale - 1e-6));
        std::string imageKey = "-";
        // The pieces of a sparse drawing: each one's columns before its name, and
        // the name after the layer's path.
        std::vector<std::pair<std::string, std::string>> artLines;
        if (l.art >= 0 && right > left && bottom > top) {
            const std::string id = "#lwart-" + std::to_string(l.art);
            // A container (no class, children of its own) or a layer the
            // drawing lets cut (data-cut) whose drawing leaves a good part of
            // it empty keeps that drawing in children cut to its ink: the
            // memory of a screen is mostly its large layers' images.
            int il = left, it = top, ir = right, ib = bottom;
            // The ink box is clipped to the frame, so a cut render covers only the inked part
            // inside it.
            const Rect inkRect = ink("lwart-" + std::to_string(l.art));
            if (!inkRect.empty) {
                il = std::max(left, static_cast<int>(std::floor(inkRect.x0 * scale)));
                it = std::max(top, static_cast<int>(std::floor(inkRect.y0 * scale)));
                ir = std::min(right, static_cast<int>(std::ceil(inkRect.x1 * scale)));
                ib = std::min(bottom, static_cast<int>(std::ceil(inkRect.y1 * scale)));
            }
            // Layers with `data-lw` parameters are never cut. Others are cut only when they have
            // child layers or `data-cut`, and a non-empty inked area.
            const bool cuttable = l.params.empty() && (!l.children.empty() || l.cut) && ir > il && ib > it;
            Art art;
            std::vector<Piece> pieces;
            bool sparse = false;
            if (cuttable) {
                if (!Render(h, id, viewport, scale, il, it, ir, ib, art, error)) {
                    error = "cannot render layer \"" + l.name + "\": " + error;
                    return false;
                }
                // Gaps narrower than 12 points at this scale stay inside a piece, and at most 12
                // levels of cutting are done. Piece coordinates are relative to this surface.
                Cut(art, {0, 0, art.width, art.height}, 12 * scale, 12, pieces);
                long area = 0;
                for (const Piece& p : pieces)
                    area += p.Area();
                // The cut is kept only if its pieces cover under 90% of the frame's pixels. For a
                // 100 by 50 frame (5000 pixels), pieces totalling 4000 count as sparse.
                sparse = double(area) < 0.9 * double(right - left) * (bottom - top);
            }
            // Otherwise the whole frame is rendered again as a single piece. The swap hands the
            // surface to art, so each Art destructor frees exactly one surface.
            if (!sparse) {
                pieces.assign(1, {0, 0, right - left, bottom - top});
                Art whole;
                if (!Render(h, id, viewport, scale, left, top, right, bottom, whole, error)) {
                    error = "cannot render layer \"" + l.name + "\": " + error;
                    return false;
                }
                std::swap(art.surface, whole.surface);
                art.x0 = whole.x0, art.y0 = whole.y0, art.width = whole.width, art.height = whole.height;
            }
            const int x0 = art.x0, y0 = art.y0;
            int n = 0;
            for (const Piece& p : pieces) {
                // The first kept piece is "L<i>.png" and later ones "L<i>.<n>.png". n counts only
                // pieces that produced an image.
                const std::string key = Share(Encode(art, p), "L" + std::to_string(i) + (n ? "." + std::to_string(n) : "") + ".png");
                if (key.empty())
                    continue;
                if (sparse) {
                    char line[200];
                    std::snprintf(line, sizeof line, "%d %d %d %d 1.000 1 0 Normal %s ", x0 + p.x0, y0 + p.y0, x0 + p.x1,
                                  y0 + p.y1, key.c_str());
                    // Piece lines are named "|Art", "|Art 2", "|Art 3" under the layer's path.
                    artLines.emplace_back(line, n ? "|Art " + std::to_string(n + 1) : "|Art");
                } else {
                    imageKey = key;
                }
                ++n;
            }
        }
        path.push_back(l.name);
        std::string layer;
        for (size_t k = 0; k < path.size(); ++k)
            layer += (k ? "|" : "") + path[k];
        if (!l.params.empty())
            layer += "@" + l.params;
        char line[160];
        // Columns follow the header: frame box, alpha to three decimals, visibility as 0 or 1, tag
        // or "0", the blend, and the image key or "-".
        std::snprintf(line, sizeof line, "%d %d %d %d %.3f %d %s Normal %s ", left, top, right, bottom, l.alpha,
                      l.visible ? 1 : 0, l.tag.empty() ? "0" : l.tag.c_str(), imageKey.c_str());
        out.text += line + layer + "\n";
        // Children are listed front to back: the last drawn comes first.
        for (auto c = l.children.rbegin(); c != l.children.rend(); ++c)
            if (!emit(*c))
                return false;
        // Behind the children: listed after them.
        for (const auto& [columns, name] : artLines)
            out.text += columns + layer.substr(0, layer.find('@')) + name + "\n";
        // Popping here keeps the path equal to the chain of layers being emitted.
        path.pop_back();
        return true;
    };
    // Stops at the first failing layer with error set; out then holds the lines and images written
    // so far.
    return emit(0);
}

} // namespace lw::screen
