#pragma once
// Whole-file conversion for the tape recorder: importing any audio file as a
// 16-bit stereo WAV tape, exporting a tape as AAC, unpacking the factory
// sounds. The source is read through CReadAudioFile (so any type it reads, at
// any rate and channel count it delivers); the destination's type comes from
// its extension:
//
//   "wav"  16-bit PCM WAV          "m4a"  AAC-LC in MPEG-4 (FFmpeg's encoder)
//   "aiff" 16-bit PCM AIFF         "mp3"  MPEG layer III (libsndfile with LAME)
//   "caf"  16-bit PCM CAF
//
// (exact lower-case comparison, no dot) or from four-character codes, which
// override the extension: file types 'WAVE', 'AIFF', 'caff', 'm4af', 'MPG3';
// formats 'lpcm' (flags: signed integer = 16-bit, float = 32-bit float;
// non-interleaved is refused), 'aac ' (flags = MPEG-4 object type: 0, 1 or 2
// all give AAC-LC, others are refused) and '.mp3' (flags 0).
//
// [any thread but the render thread; synchronous]

#include <cstdint>
#include <functional>
#include <string>

namespace lw {

// Converts src into dst in one pass; the format comes from dst's extension
// unless given. bitRate in bits per second for AAC and MP3 (0 = 64000 per
// channel for AAC, LAME's own choice for MP3). sampleRate / channels 0 = the
// source's; maxFrames 0 = all. progress (may be empty) is called on the
// converting thread after each block with frames written / expected length
// (E = output rate x source length / source rate, so at most 1; lossy sources
// may end a little short of 1); returning false cancels. Never leaves a
// partial dst: the audio goes to a hidden temporary file beside dst that is
// renamed over dst only when complete, and removed on any failure; a source
// that cannot be opened, an unknown type or a bad argument leave dst untouched.
// False with a one-line reason in error (when given) on failure.
bool ConvertAudioFile(const std::string& src, const std::string& dst, int bitRate,
    const std::function<bool(float)>& progress, float sampleRate = 0, int channels = 0, long long maxFrames = 0,
    uint32_t fileType = 0, uint32_t formatID = 0, uint32_t formatFlags = 0, std::string* error = nullptr);

} // namespace lw
