#pragma once
// The two builders that turn a layered drawing's export into a
// finished, set-up view tree: treeFromList reads the text layer list
// "Layers.txt" from a dictionary of named resources that also holds the
// layer images (PNG); treeFromMosaic reads one image whose first pixels
// encode a binary description and whose other pixels hold the layer images.
// Both read into the same layer records and place them with the same
// depth walk, so one drawing gives one tree whichever form it came in.
// Broken input builds what it can (bad numbers read as 0, a missing image
// means no image, sizes are clamped) or, where the
// description itself is unusable, nothing.
// Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sys/ui/UIImage.h"
#include "view/CView.h"

namespace lw {

// One entry of the resource dictionary: a file's bytes, replaced by the
// decoded image the first time a layer uses it.
struct CResource {
    std::vector<uint8_t> bytes;
    std::shared_ptr<ui::UIImage> image;
};
using CResourceDict = std::map<std::string, CResource>;

// One layer as both descriptions give it.
struct CLayerRecord {
    int left = 0, top = 0, right = 0, bottom = 0; // pixels of the whole drawing
    float alpha = 1;
    bool visible = true;
    int64_t tag = 0;
    int depth = 0;            // number of ancestors
    std::string name;         // trimmed
    std::string params;       // the parameter string after "@"
    std::string imageKey;     // list only
    int srcX = -1, srcY = -1; // mosaic only: the image's place in the mosaic
    std::shared_ptr<ui::UIImage> image;
};

struct CLayerDescription {
    float scale = 1;
    std::vector<CLayerRecord> layers;
};

// Coordinates beyond this many pixels are clamped (absurd sizes).
constexpr int kMaxLayerCoordinate = 1000000;

std::shared_ptr<CView> treeFromList(CResourceDict& resources, const CTouchHandler& handler);
std::shared_ptr<CView> treeFromMosaic(const ui::UIImage& image, const CTouchHandler& handler);

// The readers alone (nothing when the description is unusable).
std::optional<CLayerDescription> ReadLayerList(CResourceDict& resources);
std::optional<CLayerDescription> ReadMosaic(const ui::UIImage& image);
// The builder behind both; nullptr when a class does not exist.
std::shared_ptr<CView> TreeFromDescription(const CLayerDescription& d, const CTouchHandler& handler);

// Writes a description and its layers' images as a mosaic image (tools,
// tests, fuzz seeds). Images are laid side by side below the description.
std::shared_ptr<ui::UIImage> MakeMosaic(const CLayerDescription& d);

int64_t Int64FromString(const std::string& s);
CParams MutableDictionaryFromString(const std::string& s);
// The first byte of each of the first n 4-byte pixels; nothing when fewer
// than 4n bytes are given.
std::optional<std::vector<uint8_t>> GetBytesFromRGBA(const uint8_t* pixels, size_t bytes, size_t n);

} // namespace lw
