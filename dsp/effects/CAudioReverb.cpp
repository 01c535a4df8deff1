/*
 * Runs the FDN reverb unit over engine blocks and falls back to passing the input through whenever
 * there is no unit or a render fails. Act points m_plin/m_prin at each piece before calling
 * Render, and the input callback copies from those pointers, so they must be set before every
 * Render. A mix of exactly 0 skips the unit entirely, and the next non-zero mix resets it first.
 */
#include "dsp/effects/CAudioReverb.h"

#include <algorithm>
#include <cstring>

namespace lw {

namespace {

// The reflection pattern the engine has always used: moderately irregular.
constexpr float kRandomizeReflections = 300;

void CopyIfApart(const float* from, float* to, int n)
{
    if (from != to)
        std::memmove(to, from, sizeof(float) * static_cast<size_t>(n));
}

} // namespace

int CAudioReverb_Callback(void* context, int frames, float* left, float* right)
{
    auto* self = static_cast<CAudioReverb*>(context);
    // Reads the piece Act selected just before Render.
    std::memcpy(left, self->m_plin, sizeof(float) * static_cast<size_t>(frames));
    std::memcpy(right, self->m_prin, sizeof(float) * static_cast<size_t>(frames));
    return CFdnReverb::kNoErr;
}

CAudioReverb::~CAudioReverb() { Exit(); }

void CAudioReverb::Init(float fs)
{
    Exit();
    // If Initialize fails, m_unit stays empty and Act passes the dry signal through.
    auto unit = std::make_unique<CFdnReverb>();
    unit->SetInputCallback(&CAudioReverb_Callback, this);
    unit->SetParameter(CFdnReverb::kRandomizeReflections, kRandomizeReflections);
    if (unit->Initialize(fs > 0 ? fs : 44100.0f) == CFdnReverb::kNoErr)
        m_unit = std::move(unit);
    Clean();
}

void CAudioReverb::Exit() { m_unit.reset(); }

void CAudioReverb::Clean()
{
    if (m_unit)
        m_unit->Reset();
    // Marking both values as -1 makes the following Set send them to the unit.
    m_time = -1;
    m_mix = -1;
    m_t = 0;
    m_resting = false;
    Set(1, 0.5f);
}

void CAudioReverb::Set(float time, float mix)
{
    if (time != m_time) {
        m_time = time;
        if (m_unit) {
            m_unit->SetParameter(CFdnReverb::kDecayTimeAt0Hz, std::max(time, 0.001f));
            m_unit->SetParameter(CFdnReverb::kDecayTimeAtNyquist, std::max(time / 4, 0.001f));
        }
    }
    if (mix != m_mix) {
        m_mix = mix;
        if (m_unit)
            m_unit->SetParameter(CFdnReverb::kDryWetMix, 75 * mix);
    }
}

void CAudioReverb::Act(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // With the mix at 0 the unit would pass its input dry and its tail is
    // never heard: rest, and start again from a silent room when the mix
    // comes back.
    if (m_mix == 0.0f) {
        CopyIfApart(inL, outL, n);
        CopyIfApart(inR, outR, n);
        m_resting = true;
        // The sample clock keeps running while the unit rests.
        m_t += n;
        return;
    }
    if (m_resting) {
        m_resting = false;
        if (m_unit)
            m_unit->Reset();
    }
    for (int w = 0; w < n; w += kPiece) {
        const int k = std::min(kPiece, n - w);
        m_plin = inL + w;
        m_prin = inR + w;
        // On a non-zero status, this piece alone goes out dry; later pieces still try the unit.
        const int status = m_unit ? m_unit->Render(k, outL + w, outR + w) : CFdnReverb::kErrUninitialized;
        if (status != CFdnReverb::kNoErr) {
            CopyIfApart(inL + w, outL + w, k);
            CopyIfApart(inR + w, outR + w, k);
        }
        m_t += k;
    }
}

} // namespace lw
