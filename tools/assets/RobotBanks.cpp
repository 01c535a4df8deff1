#include "tools/assets/RobotBanks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lw::assets {

namespace {

constexpr double kPitchC0 = 130.8;
// Harmonics stop just short of the Nyquist frequency of the bank rate.
constexpr double kTopHarmonic = 5500.0;
// The bank vocoder analyses four bands per octave.
constexpr double kBandsPerOctave = 4.0;
// Quarter-octave bands: -3 dB an eighth of an octave either side of the
// centre, where neighbouring bands cross.
const double kBandWidth = std::exp2(0.5 / kBandsPerOctave) - std::exp2(-0.5 / kBandsPerOctave);
// Fourth-order band-passes: adjacent bands overlap enough that a harmonic
// between two centres is carried by both, and far bands still hear the
// nearest harmonics faintly, so no row of a sung band is silent.
constexpr int kBandOrder = 2;
// Harmonic amplitudes fall as f^-0.35 with frequency: a touch brighter than
// equal power per band, the classic buzz. The sqrt(f0) factor keeps the
// power of a band's row the same for every note.
constexpr double kTilt = 0.35;
constexpr double kTiltReference = 1000.0;
// Headroom: the loudest sample of any row.
constexpr double kPeak = 0.95 * 32767.0;
// The voice's level beside the others, as a fraction of a buzz whose pulses
// would reach kPeak: loud sung vowels at -6 dBFS then peak about 2 dB under
// full scale, as NATURAL's do, and a sung phrase sounds about as loud as in
// the other voices.
constexpr double kLevel = 0.8;
// Every bank at or above this note shares one gain, so equal voices give
// equal loudness; lower notes, whose pulses are ever more peaked, are scaled
// down only as far as they must to fit.
constexpr int kGainReferenceNote = -12;

double NoteFrequency(int note)
{
    return kPitchC0 * std::exp2(note / 12.0);
}

double Butterworth(double ratio)
{
    const double x = (ratio - 1.0 / ratio) / kBandWidth;
    return 1.0 / std::sqrt(1.0 + std::pow(x * x, kBandOrder));
}

double HarmonicAmplitude(double f0, double f)
{
    return std::sqrt(f0 / kTiltReference) * std::pow(f / kTiltReference, -kTilt);
}

// How the harmonics line up. In cosine phase they all peak together: the
// rows add up to a pulse train whose peaks stand some 20 dB over its level.
// Spreading the phases over the whole spectrum (a quadratic law) staggers
// the pulses of different bands, but inside one band the harmonics still
// line up into a pulse, and a loud vowel sits in a few bands: its peaks
// stood 8 dB over the voice and clipped. So the harmonics are delayed by a
// logarithmic sweep instead: harmonic h is delayed by kBandsPerOctave *
// log2(h) periods, one whole period across every analysis band, so each
// row's envelope is nearly flat. Speech peaks fall by 3 to 5 dB at the same
// loudness; every harmonic keeps one phase in all rows, so neighbouring
// bands still add up where they overlap.
enum class Phases { Cosine, Sweep };

// The sweep's phase of harmonic h: 2 pi times the integral of its delay
// over h.
double SweepPhase(int h)
{
    const double x = h;
    return 2.0 * std::numbers::pi * kBandsPerOctave * (x * std::log(x) - x + 1.0) / std::numbers::ln2;
}

// The rows of one note as floats, row-major.
std::vector<float> Rows(const RowLength& len, Phases phases)
{
    const int m = len.samples;
    std::vector<double> cosTable(static_cast<size_t>(m));
    for (int j = 0; j < m; ++j)
        cosTable[static_cast<size_t>(j)] = std::cos(2.0 * std::numbers::pi * j / m);

    // Interleaved [sample][band] while summing, so each harmonic's cosine is
    // looked up once for all bands.
    std::vector<double> acc(static_cast<size_t>(m) * kBankRows, 0.0);
    double weights[kBankRows];
    const double periodFrequency = len.periods * kBankRate / m; // the loop's own pitch
    const int harmonics = static_cast<int>(std::ceil(kTopHarmonic / periodFrequency)) - 1;
    for (int h = 1; h <= harmonics; ++h) {
        const double f = h * periodFrequency;
        const double a = HarmonicAmplitude(periodFrequency, f);
        for (int w = 0; w < kBankRows; ++w)
            weights[w] = a * RobotBandResponse(w, f);
        // The phase as a whole-sample offset into the cosine table, so the
        // loop stays exact.
        const double phase = phases == Phases::Sweep ? SweepPhase(h) : 0.0;
        const long step = (static_cast<long>(h) * len.periods) % m;
        long idx = std::lround(std::fmod(phase, 2.0 * std::numbers::pi) / (2.0 * std::numbers::pi) * m) % m;
        for (int t = 0; t < m; ++t) {
            const double c = cosTable[static_cast<size_t>(idx)];
            double* dst = &acc[static_cast<size_t>(t) * kBankRows];
            for (int w = 0; w < kBankRows; ++w)
                dst[w] += weights[w] * c;
            idx += step;
            if (idx >= m)
                idx -= m;
        }
    }
    std::vector<float> rows(static_cast<size_t>(m) * kBankRows);
    for (int t = 0; t < m; ++t)
        for (int w = 0; w < kBankRows; ++w)
            rows[static_cast<size_t>(w) * static_cast<size_t>(m) + static_cast<size_t>(t)] =
                static_cast<float>(acc[static_cast<size_t>(t) * kBankRows + static_cast<size_t>(w)]);
    return rows;
}

double Peak(const std::vector<float>& rows)
{
    double p = 0;
    for (const float v : rows)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

double ReferenceGain()
{
    static const double gain = [] {
        // Calibrated on the pulse train, so the swept rows keep the level
        // of a plain buzz and gain the headroom.
        const RowLength len = RobotRowLength(NoteFrequency(kGainReferenceNote));
        return kLevel * kPeak / Peak(Rows(len, Phases::Cosine));
    }();
    return gain;
}

} // namespace

RowLength RobotRowLength(double f0)
{
    const double period = kBankRate / f0;
    RowLength best{0, 0, 1e9};
    for (int periods = 1;; ++periods) {
        const auto samples = static_cast<int>(std::lround(periods * period));
        if (samples > 2048)
            break;
        if (samples < 512)
            continue;
        const double cents = 1200.0 * std::log2(periods * kBankRate / samples / f0);
        if (std::fabs(cents) < std::fabs(best.cents))
            best = {samples, periods, cents};
        if (std::fabs(cents) < 0.5)
            break;
    }
    return best;
}

double RobotBandCentre(int band)
{
    // The bank vocoder's analysis bands: four per octave at 11025 Hz.
    const double q = std::exp2(-1.0 / kBandsPerOctave);
    const double a = (0.5 * q + 0.5) * 0.5;
    return std::pow(q, kBankRows - 1 - band) * a * kBankRate;
}

double RobotBandResponse(int band, double f)
{
    const double fc = RobotBandCentre(band);
    // The outer bands take in the edges: the top one everything up to the
    // Nyquist frequency, the bottom one the octave below its centre, where
    // the lowest notes' fundamentals lie.
    if (band == kBankRows - 1 && f >= fc)
        return 1.0;
    if (band == 0 && f <= fc)
        return f >= 0.5 * fc ? 1.0 : Butterworth(f / (0.5 * fc));
    return Butterworth(f / fc);
}

std::vector<uint8_t> MakeRobotBank(int note)
{
    const RowLength len = RobotRowLength(NoteFrequency(note));
    const std::vector<float> rows = Rows(len, Phases::Sweep);
    const double peak = Peak(rows);
    const double gain = peak > 0 ? std::min(ReferenceGain(), kPeak / peak) : 1.0;

    std::vector<uint8_t> file;
    file.reserve(4 + rows.size() * 2);
    auto put16 = [&file](int v) {
        const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
        file.push_back(static_cast<uint8_t>(u & 0xFF));
        file.push_back(static_cast<uint8_t>(u >> 8));
    };
    put16(len.samples);
    put16(kBankRows);
    for (const float v : rows)
        put16(static_cast<int>(std::clamp(std::lround(v * gain), -32767L, 32767L)));
    return file;
}

} // namespace lw::assets
