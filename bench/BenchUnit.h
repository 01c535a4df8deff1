#pragma once
// One host block through a unit, as a host's render call makes it: a steady
// input of `level` pulled by the unit, stereo out into buffers of our own.
// Allocates once, so a benchmark can call Render on a real-time thread.

#include "sys/au/AUAudioUnit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lwbench {

class BlockRenderer {
public:
    explicit BlockRenderer(uint32_t frames, float level = 0.1f)
        : m_frames(frames), m_in(frames, level), m_left(frames), m_right(frames)
    {
    }

    void Render(lw::au::AUAudioUnit& unit)
    {
        lw::au::AudioBufferList out{};
        out.mNumberBuffers = 2;
        out.mBuffers[0].mData = m_left.data();
        out.mBuffers[1].mData = m_right.data();
        auto pull = [this](lw::au::AudioUnitRenderActionFlags*, const lw::au::AudioTimeStamp*, uint32_t n, int64_t,
                        lw::au::AudioBufferList* list) {
            std::copy(m_in.begin(), m_in.begin() + n, static_cast<float*>(list->mBuffers[0].mData));
            return lw::au::AUAudioUnitStatus{0};
        };
        const lw::au::AudioTimeStamp ts{};
        unit.render(nullptr, &ts, m_frames, 0, &out, nullptr, pull);
    }

private:
    uint32_t m_frames;
    std::vector<float> m_in, m_left, m_right;
};

} // namespace lwbench
