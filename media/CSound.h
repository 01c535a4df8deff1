#pragma once
// The 16-bit PCM samples of a WAV resource, held in memory: the engine loads
// its noise loop through it once at start-up. The header is skipped by its
// canonical size (44 bytes), without reading chunks; the samples are mono or
// interleaved as the resource has them, little-endian in the resource.
//
// [main thread] Init and Exit allocate and free; the accessors may be read
// from the render thread once Init has returned.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lw {

class CSound {
public:
    CSound() = default;
    ~CSound() = default; // frees the copy

    // Frees any previous copy, then copies size bytes of data (none when data
    // is null), skipping the first 44 when skipHeader. Samples = bytes / 2;
    // the play range is all of them; gain 1.
    void Init(const uint8_t* data, size_t size, bool loop, bool skipHeader);
    void Exit();

    const int16_t* Samples() const { return m_samples.empty() ? nullptr : m_samples.data(); }
    int Count() const { return static_cast<int>(m_samples.size()); }
    int Start() const { return m_start; }
    int End() const { return m_end; }
    bool Loop() const { return m_loop; }
    float Gain() const { return m_gain; }

private:
    static constexpr size_t kHeaderBytes = 44;
    std::vector<int16_t> m_samples;
    int m_start = 0;
    int m_end = 0;
    bool m_loop = false;
    float m_gain = 1.0f;
};

} // namespace lw
