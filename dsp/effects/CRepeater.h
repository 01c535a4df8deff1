#pragma once
// Phrase repeater: listens for a sung phrase, records it (with 0.2 s of
// pre-roll so the onset is kept), plays it back once when the voice stops or
// the phrase reaches its longest length, then listens again.
//
// States: 'noti' (no buffer), 'paus' (silent, not listening), 'idle'
// (waiting for a voice), 'list' (voice heard: recording), 'repe' (playing the
// phrase back).

#include "dsp/base/ZeroedFloats.h"
#include "dsp/pitch/CDetect.h"

#include "sys/foundation/FourCC.h"

#include <cstdint>
#include <memory>

namespace lw {

class CRepeater {
public:
    static constexpr int32_t kNotInitialised = FourCC("noti");
    static constexpr int32_t kPaused = FourCC("paus");
    static constexpr int32_t kIdle = FourCC("idle");
    static constexpr int32_t kListening = FourCC("list");
    static constexpr int32_t kRepeating = FourCC("repe");
    // Longest block Act handles in one step; longer blocks are taken in pieces.
    static constexpr int kMaxBlock = 4096;

    CRepeater();
    CRepeater(const CRepeater&) = delete;
    CRepeater& operator=(const CRepeater&) = delete;

    // Sample rate (0 means 44100), longest phrase in seconds, whether to
    // listen again after each playback. Allocates; not on the render thread.
    void Init(float fs, float seconds, bool autostart);
    // Forgets the phrase and starts listening ('idle'), or pauses without
    // autostart. Nothing happens before Init.
    void Clean();
    int32_t GetState() const { return m_state; }
    // out may be in.
    void Act(const float* in, float* out, int n);

    int RingLength() const { return m_nbuf; }

private:
    void ResetDetector();
    void ActBlock(const float* in, float* out, int n);

    float m_FS = 44100;
    int m_nmax = 0;
    int m_npre = 0;
    ZeroedFloats m_pbuf;
    int m_nbuf = 0;
    bool m_autostartcycle = true;
    int m_abuf = 0;
    int m_pwrite = 0;
    int m_pread = 0;
    int m_pend = 0;
    int32_t m_state = kNotInitialised;
    CDetect m_detector;
};

} // namespace lw
