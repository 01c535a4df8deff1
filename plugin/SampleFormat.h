#pragma once
// The format of every sample in the library: the rate its audio is recorded
// at, the rows of its level file, the width of the editor's image, and what
// it costs on disk.

namespace lw {

constexpr int kSampleRate = 44100;
constexpr int kLevelRowSamples = 256;
constexpr int kEditorImageWidth = 1024;
// Bytes on disk per recorded sample: the float itself and its share of the
// level file (24 bytes per 256 samples, and about as much again for the
// coarser levels).
constexpr double kBytesPerSample = 4.0 + 2.0 * 24.0 / kLevelRowSamples;

} // namespace lw
