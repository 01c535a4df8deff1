/*
 * Turns a layer description into a tree of CView objects. The description comes either from a text
 * list in the resources, whose image keys are decoded from PNG bytes, or from a mosaic image. A
 * mosaic's first channel carries a binary header and records, and a shelf below them holds the
 * layer images; MakeMosaic writes this format. TreeFromDescription creates one view per record by
 * class name, nests it by depth, converts its frame from root coordinates and then calls setUp
 * through performBottomUp.
 */
#include "view/CLayerBuilder.h"

#include "sys/ui/CGContext.h"
#include "view/CView_Helper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace lw {

namespace {

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The whole string must be a base-10 integer: "12x" fails, and so does a value out of range.
// strtoll allows leading whitespace.
bool ParseInt(const std::string& s, long long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return end && *end == 0 && errno == 0;
}

int ClampCoord(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -kMaxLayerCoordinate, kMaxLayerCoordinate));
}

// Parses a leading number and ignores the rest, so "2)" gives 2; text with no digits, infinity and
// NaN give the fallback.
float ParseFloat(const std::string& s, float fallback)
{
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v))
        return fallback;
    return v;
}

} // namespace

// Without quotes, s is read as decimal, trailing text is ignored and text with no digits gives 0.
// With quotes, the quotes are dropped and up to eight characters are packed with the first most
// significant: "'ab'" gives 97 × 256 + 98 = 24930.
int64_t Int64FromString(const std::string& s)
{
    if (s.find('\'') == std::string::npos) {
        long long v = 0;
        char* end = nullptr;
        v = std::strtoll(s.c_str(), &end, 10);
        return v;
    }
    std::string t;
    for (char c : s)
        if (c != '\'')
            t += c;
    if (t.size() > 8)
        t.resize(8);
    uint64_t v = 0;
    for (char c : t)
        v = v * 256 + static_cast<uint8_t>(c);
    return static_cast<int64_t>(v);
}

// Parses comma-separated key:value pairs in which double quotes protect commas and colons.
// Class:CImage, "a:b":x, flag gives Class → CImage, a:b → x and flag → "1". A piece with more than
// two non-empty parts is dropped, and a repeated key keeps its last value.
CParams MutableDictionaryFromString(const std::string& s)
{
    CParams out;
    // 1. Pieces at commas outside double quotes; quotes kept for now.
    std::vector<std::string> pieces;
    std::string cur;
    bool inside = false;
    for (char c : s) {
        if (c == '"')
            inside = !inside;
        if (c == ',' && !inside) {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    pieces.push_back(cur);
    for (const std::string& raw : pieces) {
        const std::string piece = Trim(raw);
        if (piece.empty())
            continue;
        // 2. Pieces at colons outside quotes, the quotes removed.
        std::vector<std::string> parts;
        std::string p;
        bool q = false;
        for (char c : piece) {
            if (c == '"') {
                q = !q;
                continue;
            }
            if (c == ':' && !q) {
                parts.push_back(p);
                p.clear();
            } else {
                p += c;
            }
        }
        parts.push_back(p);
        std::vector<std::string> kept;
        for (auto& part : parts) {
            std::string t = Trim(part);
            if (!t.empty())
                kept.push_back(t);
        }
        if (kept.size() == 2)
            out[kept[0]] = kept[1];
        else if (kept.size() == 1)
            out[kept[0]] = "1";
    }
    return out;
}

// Takes the first byte of each four-byte pixel for n pixels; asking for more pixels than the
// buffer holds gives nothing.
std::optional<std::vector<uint8_t>> GetBytesFromRGBA(const uint8_t* pixels, size_t bytes, size_t n)
{
    if (!pixels || n > bytes / 4)
        return std::nullopt;
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = pixels[4 * i];
    return out;
}

// ---- the layer list ---------------------------------------------------------

std::optional<CLayerDescription> ReadLayerList(CResourceDict& resources)
{
    auto it = resources.find("Layers.txt");
    if (it == resources.end())
        return std::nullopt;
    const std::string text(it->second.bytes.begin(), it->second.bytes.end());
    static const char* kHeader[] = {"Left", "Top", "Right", "Bottom", "Alpha", "Visible",
                                    "Tag", "Blend", "Image", "Layer", "(Scale"};
    size_t pos = 0;
    auto nextWord = [&]() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        const size_t a = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        return text.substr(a, pos - a);
    };
    // The eleven header words must appear in this order. When "(Scale" is glued to its value, as
    // in "(Scale@2)", pos steps back three characters onto the '@' so that the scale search below
    // finds it.
    for (const char* w : kHeader) {
        std::string word = nextWord();
        // "(Scale" may run straight into "@2)".
        if (std::strcmp(w, "(Scale") == 0 && word.rfind("(Scale", 0) == 0) {
            pos -= word.size() - 6;
            word = "(Scale";
        }
        if (word != w)
            return std::nullopt;
    }
    const size_t at = text.find('@', pos);
    if (at == std::string::npos)
        return std::nullopt;
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos)
        eol = text.size();
    CLayerDescription d;
    // The scale is read from just after the '@' to the end of the line, so "2)" gives 2. A value
    // outside [0.9999, 10], including the fallback 0, refuses the whole list.
    d.scale = ParseFloat(Trim(text.substr(at + 1, eol - at - 1)), 0);
    if (!(d.scale >= 0.9999f && d.scale <= 10))
        return std::nullopt;
    pos = eol;
    while (pos < text.size()) {
        // Each line is cut from one newline to the next and starts with that newline, which is
        // removed below together with a trailing carriage return.
        size_t end = text.find('\n', pos + 1);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end;
        if (!line.empty() && line[0] == '\n')
            line.erase(0, 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trim(line).empty())
            continue; // blank lines between layers
        // Nine words, then the rest of the line is the Layer field.
        std::vector<std::string> f;
        size_t p = 0;
        // Missing words come out empty, so f always holds nine entries. A Top, Right or Bottom
        // that is no integer becomes 0, a bad alpha becomes 1 and a bad Visible becomes true.
        for (int k = 0; k < 9; ++k) {
            while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p])))
                ++p;
            const size_t a = p;
            while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p])))
                ++p;
            f.push_back(line.substr(a, p - a));
        }
        long long left = 0;
        if (!ParseInt(f[0], left))
            break; // the list ends at the first line whose Left is no integer
        CLayerRecord r;
        long long v = 0;
        r.left = ClampCoord(left);
        r.top = ParseInt(f[1], v) ? ClampCoord(v) : 0;
        r.right = ParseInt(f[2], v) ? ClampCoord(v) : 0;
        r.bottom = ParseInt(f[3], v) ? ClampCoord(v) : 0;
        r.alpha = std::clamp(ParseFloat(f[4], 1), 0.f, 1.f);
        r.visible = ParseInt(f[5], v) ? v != 0 : true;
        r.tag = Int64FromString(f[6]);
        r.imageKey = f[8];
        // In the Layer field, the bars of the path give the depth, the last segment gives the name
        // and the text after '@' holds the parameters. " Root|Panel|Knob @Class:CKnob" gives depth
        // 2, name "Knob" and params "Class:CKnob".
        const std::string layer = p < line.size() ? line.substr(p) : std::string();
        const size_t atp = layer.find('@');
        const std::string path = layer.substr(0, atp);
        r.params = atp == std::string::npos ? std::string() : Trim(layer.substr(atp + 1));
        int parts = 1;
        for (char c : path)
            parts += c == '|';
        r.depth = parts - 1;
        const size_t bar = path.rfind('|');
        r.name = Trim(bar == std::string::npos ? path : path.substr(bar + 1));
        auto img = resources.find(r.imageKey);
        if (!r.imageKey.empty() && img != resources.end()) {
            // A successful decode is stored and its bytes dropped, so later layers sharing the key
            // reuse the image. A failed decode keeps the bytes and leaves this layer without an
            // image.
            if (!img->second.image && !img->second.bytes.empty()) {
                img->second.image = ui::UIImage::FromPNG(img->second.bytes.data(), img->second.bytes.size(), d.scale);
                if (img->second.image)
                    img->second.bytes.clear(); // the decoded image replaces the bytes
            }
            r.image = img->second.image;
        }
        d.layers.push_back(std::move(r));
    }
    return d;
}

// ---- the mosaic -------------------------------------------------------------

namespace {
constexpr uint32_t kSignature[5] = {0x50656D75u /*Pemu*/, 0x4C617965u /*Laye*/, 0x4578706Fu /*Expo*/,
                                    0x56312E30u /*V1.0*/, 0x6D6F7361u /*mosa*/};
// The header holds five signature words, the scale at byte 20, the total byte count at 24 and the
// record count at 28. A record holds left, top, right, bottom and source x and y as int16, alpha
// as a float at 12, visible at 16, the tag as int64 at 17, depth at 29 and the name length at 31,
// followed by the name bytes.
constexpr int kHeaderBytes = 32, kRecordBytes = 33;

template <typename T>
T ReadLE(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v); // little-endian hosts only, as is every Linux target we ship
    return v;
}
template <typename T>
void WriteLE(std::vector<uint8_t>& out, T v)
{
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.insert(out.end(), b, b + sizeof v);
}
} // namespace

std::optional<CLayerDescription> ReadMosaic(const ui::UIImage& image)
{
    // Each description byte sits in the first channel of one pixel in row order, so the image
    // needs at least one pixel per byte.
    const size_t pixels = static_cast<size_t>(image.PixelWidth()) * image.PixelHeight();
    if (pixels < kHeaderBytes)
        return std::nullopt;
    const std::vector<uint8_t> rgba = image.RGBA();
    auto head = GetBytesFromRGBA(rgba.data(), rgba.size(), kHeaderBytes);
    if (!head)
        return std::nullopt;
    for (int i = 0; i < 5; ++i)
        if (ReadLE<uint32_t>(head->data() + 4 * i) != kSignature[i])
            return std::nullopt;
    CLayerDescription d;
    d.scale = ReadLE<float>(head->data() + 20);
    const int32_t total = ReadLE<int32_t>(head->data() + 24);
    const int32_t count = ReadLE<int32_t>(head->data() + 28);
    // The limits are a scale in [0.9999, 10], a total between the header size and one million that
    // fits in the pixel count, and at most 20000 records.
    if (!(d.scale >= 0.9999f && d.scale <= 10) || total < kHeaderBytes || total > 1000000 || count < 0 ||
        count > 20000 || static_cast<size_t>(total) > pixels)
        return std::nullopt;
    auto bytes = GetBytesFromRGBA(rgba.data(), rgba.size(), static_cast<size_t>(total));
    if (!bytes)
        return std::nullopt;
    const uint8_t* b = bytes->data();
    size_t pos = kHeaderBytes;
    for (int32_t i = 0; i < count; ++i) {
        // A record that runs past the announced length rejects the whole
        // description: the safe choice for a damaged file.
        if (pos + kRecordBytes > static_cast<size_t>(total))
            return std::nullopt;
        const uint8_t* r = b + pos;
        CLayerRecord rec;
        rec.left = ReadLE<int16_t>(r + 0);
        rec.top = ReadLE<int16_t>(r + 2);
        rec.right = ReadLE<int16_t>(r + 4);
        rec.bottom = ReadLE<int16_t>(r + 6);
        rec.srcX = ReadLE<int16_t>(r + 8);
        rec.srcY = ReadLE<int16_t>(r + 10);
        const float a = ReadLE<float>(r + 12);
        rec.alpha = std::isfinite(a) ? std::clamp(a, 0.f, 1.f) : 1.f;
        rec.visible = r[16] != 0;
        rec.tag = ReadLE<int64_t>(r + 17);
        rec.depth = ReadLE<int16_t>(r + 29);
        const int16_t nameLength = ReadLE<int16_t>(r + 31);
        if (nameLength < 0 || pos + kRecordBytes + static_cast<size_t>(nameLength) > static_cast<size_t>(total))
            return std::nullopt;
        const std::string text(reinterpret_cast<const char*>(r + kRecordBytes), static_cast<size_t>(nameLength));
        pos += kRecordBytes + static_cast<size_t>(nameLength);
        const size_t at = text.find('@');
        rec.name = Trim(text.substr(0, at));
        rec.params = at == std::string::npos ? std::string() : Trim(text.substr(at + 1));
        // A negative source x, which MakeMosaic writes for layers without an image, or an empty
        // rectangle leaves the record without an image. Otherwise the image is cut at the source
        // point at the layer's size and given the description's scale.
        if (rec.srcX >= 0 && rec.right > rec.left && rec.bottom > rec.top) {
            rec.image = image.SubImage(rec.srcX, rec.srcY, rec.right - rec.left, rec.bottom - rec.top);
            if (rec.image)
                rec.image = rec.image->WithScale(d.scale);
        }
        d.layers.push_back(std::move(rec));
    }
    return d;
}

std::shared_ptr<ui::UIImage> MakeMosaic(const CLayerDescription& d)
{
    std::vector<uint8_t> desc;
    for (uint32_t s : kSignature)
        WriteLE<uint32_t>(desc, s);
    WriteLE<float>(desc, d.scale);
    WriteLE<int32_t>(desc, 0); // total, patched below
    WriteLE<int32_t>(desc, static_cast<int32_t>(d.layers.size()));
    // Width: the drawing's, at least 64 pixels.
    int width = 64, imagesWidth = 0, imagesHeight = 0;
    for (const auto& l : d.layers) {
        width = std::max(width, l.right);
        if (l.image) {
            imagesWidth += l.image->PixelWidth();
            imagesHeight = std::max(imagesHeight, l.image->PixelHeight());
        }
    }
    // The width also covers the summed image widths and is capped at 32767, the largest int16.
    width = std::clamp(std::max(width, imagesWidth), 64, 32767);
    std::vector<std::pair<int, int>> src(d.layers.size(), {-1, -1});
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const auto& l = d.layers[i];
        WriteLE<int16_t>(desc, static_cast<int16_t>(l.left));
        WriteLE<int16_t>(desc, static_cast<int16_t>(l.top));
        WriteLE<int16_t>(desc, static_cast<int16_t>(l.right));
        WriteLE<int16_t>(desc, static_cast<int16_t>(l.bottom));
        WriteLE<int16_t>(desc, 0); // source x, patched once the images are placed
        WriteLE<int16_t>(desc, 0);
        WriteLE<float>(desc, l.alpha);
        desc.push_back(l.visible ? 1 : 0);
        WriteLE<int64_t>(desc, l.tag);
        WriteLE<int32_t>(desc, 0);
        WriteLE<int16_t>(desc, static_cast<int16_t>(l.depth));
        const std::string text = l.params.empty() ? l.name : l.name + "@" + l.params;
        WriteLE<int16_t>(desc, static_cast<int16_t>(text.size()));
        desc.insert(desc.end(), text.begin(), text.end());
    }
    const int32_t total = static_cast<int32_t>(desc.size());
    std::memcpy(desc.data() + 24, &total, 4);
    // Description rows are rounded up: 100 bytes at width 64 take 2 rows, so the image shelf
    // starts at y 2.
    const int descRows = (total + width - 1) / width;
    // Images side by side on one shelf below the description, each at the
    // layer's own pixel size (Right - Left by Bottom - Top).
    int x = 0;
    size_t recPos = kHeaderBytes;
    // A second pass over the records steps recPos by the same record length as the first pass and
    // writes each image's shelf position at bytes 8 and 10; layers without an image keep -1.
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const auto& l = d.layers[i];
        if (l.image) {
            src[i] = {x, descRows};
            x += std::max(1, l.right - l.left);
        }
        const int16_t sx = static_cast<int16_t>(src[i].first), sy = static_cast<int16_t>(src[i].second);
        std::memcpy(desc.data() + recPos + 8, &sx, 2);
        std::memcpy(desc.data() + recPos + 10, &sy, 2);
        const std::string text = l.params.empty() ? l.name : l.name + "@" + l.params;
        recPos += kRecordBytes + text.size();
    }
    int shelf = 0;
    for (const auto& l : d.layers)
        if (l.image)
            shelf = std::max(shelf, l.bottom - l.top);
    width = std::max(width, x);
    // The height is the description rows plus the tallest layer with an image, and at least one
    // row more than the description.
    auto img = ui::UIImage::Create(width, descRows + std::max(shelf, 1), d.scale);
    if (!img)
        return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(img->PixelWidth()) * img->PixelHeight() * 4, 0);
    for (int i = 0; i < total; ++i) {
        rgba[4 * static_cast<size_t>(i)] = desc[static_cast<size_t>(i)];
        rgba[4 * static_cast<size_t>(i) + 3] = 255; // opaque, so the byte survives premultiplication
    }
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const auto& l = d.layers[i];
        if (!l.image || src[i].first < 0)
            continue;
        // The layer's image scaled to the layer's pixel size.
        const int w = std::max(1, l.right - l.left), h = std::max(1, l.bottom - l.top);
        // The image is redrawn at scale 1 into exactly the layer's pixel size, so each shelf
        // slot's width matches the x advance above.
        auto fit = ui::UIImage::Create(w, h, 1);
        if (!fit)
            continue;
        {
            ui::CGContext ctx(fit);
            ctx.DrawImage(*l.image, {0, 0, static_cast<double>(w), static_cast<double>(h)});
        }
        const auto px = fit->RGBA();
        for (int yy = 0; yy < h && descRows + yy < img->PixelHeight(); ++yy)
            std::memcpy(&rgba[(static_cast<size_t>(descRows + yy) * img->PixelWidth() + src[i].first) * 4],
                        &px[static_cast<size_t>(yy) * w * 4], static_cast<size_t>(w) * 4);
    }
    img->SetRGBA(rgba.data(), img->PixelWidth() * 4);
    return img;
}

// ---- building the tree ------------------------------------------------------

std::shared_ptr<CView> TreeFromDescription(const CLayerDescription& d, const CTouchHandler& handler)
{
    if (d.layers.empty())
        return nullptr;
    const double s = d.scale;
    std::shared_ptr<CView> root;
    CView* parent = nullptr;
    int parentDepth = 0; // ancestors of the current parent
    for (const CLayerRecord& l : d.layers) {
        CParams params = MutableDictionaryFromString(l.params);
        // The class comes from the Class parameter, else CImage for a layer with an image and
        // CFolder otherwise; the layer's name is also stored as the Name parameter.
        std::string cls = params.count("Class") ? params["Class"] : (l.image ? "CImage" : "CFolder");
        auto view = CViewClasses::Create(cls);
        if (!view)
            return nullptr; // no such class: the whole build fails
        params["Name"] = l.name;
        view->setName(l.name);
        view->m_params = std::move(params);
        // Record coordinates are divided by the description's scale to give view units, and a
        // negative extent becomes zero.
        const CGRect frame{l.left / s, l.top / s, std::max(0, l.right - l.left) / s,
                           std::max(0, l.bottom - l.top) / s};
        view->SetAlpha(l.alpha);
        view->SetHidden(!l.visible);
        view->SetTag(l.tag);
        view->SetImage(l.image);
        view->m_touchHandler = handler;
        // The first record becomes the root and keeps its frame unchanged; every later record is
        // placed somewhere beneath it.
        if (!root) {
            view->SetFrame(frame);
            root = view;
            parent = root.get();
            parentDepth = 0;
            continue;
        }
        // parentDepth counts the current parent's ancestors. Descending takes the front subview,
        // which is the most recently inserted child because children go in at index 0, and
        // climbing takes the superview. Records at depths 0, 1, 2, 1 place A under the root, B
        // under A, and then C back under the root.
        const int want = std::max(0, l.depth - 1); // the parent's own ancestors
        while (parentDepth < want && !parent->Subviews().empty()) {
            auto* first = dynamic_cast<CView*>(parent->Subviews().front().get());
            if (!first)
                break;
            parent = first;
            ++parentDepth;
        }
        while (parentDepth > want && parent->Superview()) {
            parent = static_cast<CView*>(parent->Superview());
            --parentDepth;
        }
        // The frame from the root's coordinates into the parent's.
        const ui::CGAffineTransform toParent = parent->TransformToRoot().Invert();
        const CGRect r = toParent.ApplyToRect(frame);
        view->SetFrame(r);
        parent->InsertSubview(view, 0);
    }
    performBottomUp(root.get(), [](ui::UIView* v) {
        if (auto* c = AsCView(v))
            c->setUp();
    });
    return root;
}

std::shared_ptr<CView> treeFromList(CResourceDict& resources, const CTouchHandler& handler)
{
    // Gives nothing when the list cannot be read or when the build fails.
    auto d = ReadLayerList(resources);
    return d ? TreeFromDescription(*d, handler) : nullptr;
}

std::shared_ptr<CView> treeFromMosaic(const ui::UIImage& image, const CTouchHandler& handler)
{
    auto d = ReadMosaic(image);
    return d ? TreeFromDescription(*d, handler) : nullptr;
}

} // namespace lw
