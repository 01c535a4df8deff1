#pragma once
// A stereo room/hall reverb of our own, standing in for the platform reverb
// unit: it takes the same four parameters under the same numbers, renders up
// to 1024 frames per call on the calling thread, pulls its input through a
// callback, and reports failures as the platform's status codes.
//
// Structure: the stereo input is spread over 8 channels and diffused by four
// steps of (short random delays, random polarity, 8x8 Hadamard), so one input
// click becomes 4096 arrivals within about 40 ms; the diffused channels feed a
// 16-line feedback delay network (16x16 Hadamard feedback matrix, line lengths
// spread logarithmically over 25 ... 85 ms, randomised and made prime). Each
// line has a one-pole absorption filter whose gain at 0 Hz and at Nyquist is
// exactly what the two decay times ask for at that line's length. Left and
// right are taken from the lines with two orthogonal sign patterns, so the
// two sides are decorrelated.
//
// Init allocates; Render, Reset and SetParameter do not. Loop state below
// 1e-20 is set to zero, so a long silent tail ends in exact zeros and never
// reaches the slow subnormal range.
//
// The input is scaled so that sustained sound at 1 kHz (the middle of the
// voice's range) comes out of the room as loud as it went in, whatever the
// decay times: the dry/wet mix then means the same for a short dark room
// and a long bright hall.

#include <cstdint>
#include <vector>

namespace lw {

class CFdnReverb {
public:
    static constexpr int kMaxFrames = 1024;
    static constexpr int kLines = 16;
    static constexpr int kDiffusionSteps = 4;
    static constexpr int kDiffusionChannels = 8;

    // Parameter numbers and status codes of the platform unit we replace.
    enum Parameter : int {
        kDryWetMix = 0,              // percent wet, 0 ... 100 (default 100)
        kDecayTimeAt0Hz = 4,         // seconds, 0.001 ... 20 (default 1)
        kDecayTimeAtNyquist = 5,     // seconds, 0.001 ... 20 (default 0.5)
        kRandomizeReflections = 6,   // 1 ... 1000 (default 1); applied at the next Reset
    };
    enum Status : int {
        kNoErr = 0,
        kErrUninitialized = -10867,
        kErrTooManyFrames = -10874,
        kErrNoConnection = -10876,
        kErrInvalidParameter = -10878,
    };

    // Fills left and right with frames samples of input; non-zero fails the render.
    using InputProc = int (*)(void* context, int frames, float* left, float* right);

    CFdnReverb();
    CFdnReverb(const CFdnReverb&) = delete;
    CFdnReverb& operator=(const CFdnReverb&) = delete;

    // Sizes the delay memory for the rate and resets. Any thread but the render thread.
    int Initialize(double fs);
    bool IsInitialized() const { return m_fs > 0; }
    double SampleRate() const { return m_fs; }

    // Values are clipped to the ranges above; allowed before Initialize.
    int SetParameter(int id, float value);
    float GetParameter(int id) const;
    void SetInputCallback(InputProc proc, void* context);

    // Clears the room (lines, diffusers, filters) and applies the reflection
    // randomisation; the mix jumps to its target.
    void Reset();
    // Pulls frames of input and writes frames of output (may be the buffers
    // the callback reads: input is taken before output is written).
    int Render(int frames, float* left, float* right);

private:
    // Work is done in chunks of up to this many frames, each stage across the
    // whole chunk (vectorisable); the feedback path allows it because every
    // line is longer than a chunk.
    static constexpr int kChunk = 256;

    struct Line {
        int offset = 0;   // first sample in m_memory
        int capacity = 0; // longest length the line may take
        int length = 1;   // the ring is exactly the delay: read, then overwrite
        int pos = 0;
        float b = 0;      // absorption: s = b x + a s
        float a = 0;
        float state = 0;
    };
    struct Diffuser {
        int offset = 0;
        int mask = 0;     // power-of-two ring holding delay + one chunk
        int delay = 1;
        int pos = 0;
    };

    void ChooseLengths();
    void UpdateAbsorption();
    void ProcessChunk(const float* inL, const float* inR, float* outL, float* outR, int n);

    double m_fs = 0;
    float m_mix = 100, m_t0 = 1, m_tn = 0.5f, m_random = 1;
    float m_mixNow = 1;     // wet fraction reached at the end of the last render
    float m_inGain = 0;     // keeps the wet level steady across decay times
    int m_chunk = kChunk;   // at most the shortest line

    InputProc m_input = nullptr;
    void* m_context = nullptr;

    std::vector<float> m_memory;
    Line m_lines[kLines];
    Diffuser m_diffusers[kDiffusionSteps][kDiffusionChannels];
    float m_diffusionSign[kDiffusionSteps][kDiffusionChannels] = {};

    float m_inL[kMaxFrames] = {};
    float m_inR[kMaxFrames] = {};
    // Chunk-long working signals: diffused channels, line outputs, wet sides.
    alignas(32) float m_d[kDiffusionChannels][kChunk] = {};
    alignas(32) float m_y[kLines][kChunk] = {};
    alignas(32) float m_wetL[kChunk] = {};
    alignas(32) float m_wetR[kChunk] = {};
};

} // namespace lw
