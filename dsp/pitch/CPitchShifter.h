#pragma once
// Transposes one input to many pitches at once (the NATURAL voice). The input
// goes into a ring; a low band-pass that leaves mainly the fundamental cuts
// it into pitch periods; every voice reads the ring at its own speed and,
// at the period marks, repeats or skips whole periods so that it keeps pace
// with the input. Reading faster than real time takes its samples from
// low-passed copies of the ring, so shifting up does not alias. Because the
// voices only ever jump by whole periods, the waveform stays continuous and
// a short cross-fade hides what is left of the seam. Marks are placed and
// the rings read between samples (RingReader), so a jump keeps the phase of
// a period that is no whole number of samples, and reading at any speed
// leaves no audible images. Render thread; no allocation (all rings are
// fixed arrays, indices wrap by integer overflow).

#include <cstdint>

namespace lw {

class CPitchShifter {
public:
    static constexpr int kRing = 65536;    // ring length; 16-bit indices wrap
    static constexpr int kMarks = 1024;    // slots in the ring of marks
    static constexpr int kMaxVoices = 100; // voices one shifter can carry
    static constexpr int kPiece = 256;     // longest piece processed at once
    // A mark lies this far before the detector's maximum. It is also the
    // cross-fade length in read samples, so a fade that runs past a period
    // end never reads beyond what has been written.
    static constexpr int kMarkLead = 80;
    // Pieces whose ratios are remembered, so that every voice plays each
    // stretch of the input at the ratio that was given while it came in.
    static constexpr int kRatioPieces = 64;
    // Each ring repeats its first samples after its end (see RingReader).
    static constexpr int kGuard = 8;

    // Rings are zeroed completely once here, then Clean.
    CPitchShifter();

    // Two 400-sample periods of silence behind the write position; every
    // voice starts afresh at its next call. Cheap enough for the render
    // thread (only the part of the rings a fresh voice can reach is zeroed).
    void Clean();

    // n samples of in -> n samples of out, the sum of k voices, voice i
    // transposed by ratios[i] (1/32 ... 32; wider ratios are folded by
    // octaves). With pause the input is not analysed: the voices go on
    // reading what the rings hold, looping the newest period. in and out may
    // be the same buffer. k is limited to kMaxVoices.
    void Act(const float* in, float* out, int n, const float* ratios, int k, bool pause);

    float m_buf[kRing + kGuard];
    float m_buf2[kRing + kGuard]; // low-passed at 1/4 of the rate
    float m_buf3[kRing + kGuard]; // 1/8
    float m_buf4[kRing + kGuard]; // 1/16
    float m_buf5[kRing + kGuard]; // 1/32
    float m_buf6[kRing + kGuard]; // 1/64
    uint16_t i_buf;
    float x1, x2, x3;
    float y1p1, y2p1, y1p2, y2p2;
    float y1v2, y2v2, y3v2;
    float y1v3, y2v3, y3v3;
    float y1v4, y2v4, y3v4;
    float y1v5, y2v5, y3v5;
    float y1v6, y2v6, y3v6;
    float vmax, vmin;
    int32_t trig;
    uint16_t seg_tmp;
    uint16_t pseg, ppseg;
    uint16_t nseg;
    uint16_t seg_pointer[kMarks];
    // The part of a sample (of 65536) after each mark where it really lies.
    uint16_t seg_frac[kMarks];
    uint16_t seg_tmpfrac;
    float m_markMargin; // the band pass's last rise over its maximum
    // Peak magnitude of the period that ends at each mark: a voice that has
    // to skip periods skips none that holds a transient (a click, a
    // consonant's burst) louder than what it reads.
    float seg_peak[kMarks];
    int32_t m_npf;
    uint16_t i_seg[kMaxVoices];
    int32_t n_played[kMaxVoices];
    uint32_t i_play[kMaxVoices];
    uint32_t i_delta[kMaxVoices]; // 16.16, as i_play
    float w_delta[kMaxVoices];
    bool f_sharp[kMaxVoices]; // the running cross-fade leads into a transient

    // Per remembered piece: where it starts in the rings, how long it is and
    // the ratio of every voice given with it. A ratio follows the pitch
    // tracked on that stretch of input (scale correction); reading that
    // stretch later at a newer ratio would leave more of a vibrato in when
    // the voice reads far behind the writer (shifting up) than when it reads
    // close (shifting down).
    uint16_t m_pieceStart[kRatioPieces];
    uint16_t m_pieceLength[kRatioPieces];
    float m_pieceRatio[kRatioPieces][kMaxVoices];
    int32_t m_newestPiece;

private:
    void ActPiece(const float* in, float* out, int n, const float* ratios, int k, bool pause);
    void Analyse(const float* in, int n);
    void Settle();
    void RememberRatios(int n, const float* ratios, int k, int firstNew, bool pause);
    float RatioAt(int v, uint16_t position, float current) const;
    uint32_t Mark(int slot) const { return (static_cast<uint32_t>(seg_pointer[slot]) << 16) | seg_frac[slot]; }
    uint16_t KeepTransient(uint16_t from, uint16_t to, bool& sharp) const;
};

} // namespace lw
