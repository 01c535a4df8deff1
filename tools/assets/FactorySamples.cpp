#include "tools/assets/FactorySamples.h"

#include "dsp/filters/FilterBanks.h"
#include "dsp/sampler/CFluentSampler.h"
#include "tools/assets/FactorySettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lw::assets {

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

struct Formant {
    double hz, bandwidth, gain;
};

struct Note {
    double hz, seconds;
};

struct FactorySample {
    const char* name;
    std::vector<Note> notes;
    std::vector<Formant> formants;
    double vibratoCents;
    // Transport: loop mode ('Off', 'Loop', 'Hold'), loop points, triggers.
    const char* loopMode;
    double loopStart, loopEnd;
    const char* triggerPlay;
    const char* triggerLoop;
    const char* triggerStop;
};

int32_t Code(const char* text)
{
    int32_t code = 0;
    for (const char* c = text; *c; ++c)
        code = static_cast<int32_t>((static_cast<uint32_t>(code) << 8) | static_cast<unsigned char>(*c));
    return code;
}

// The voice: a band-limited pulse train (sum of harmonics falling 12 dB per
// octave, as a glottal source does) whose pitch glides between notes and
// wavers with vibrato, through parallel two-pole formant resonators.
std::vector<float> Sing(const FactorySample& s)
{
    double total = 0;
    for (const Note& n : s.notes)
        total += n.seconds;
    const auto count = static_cast<size_t>(total * kRate);
    std::vector<double> source(count);
    double phase = 0;
    double t0 = 0;
    size_t at = 0;
    uint32_t noise = 0x1234567u;
    for (size_t k = 0; k < s.notes.size(); ++k) {
        const Note& n = s.notes[k];
        const double from = k > 0 ? s.notes[k - 1].hz : n.hz;
        const auto length = static_cast<size_t>(n.seconds * kRate);
        for (size_t i = 0; i < length && at < count; ++i, ++at) {
            const double t = static_cast<double>(at) / kRate;
            // A 60 ms glide into each note.
            const double glide = std::min(1.0, static_cast<double>(i) / (0.06 * kRate));
            const double base = from * std::pow(n.hz / from, glide);
            const double vibrato = std::min(1.0, (t - t0) / 0.4) * s.vibratoCents * std::sin(2 * kPi * 5.3 * t);
            const double f = base * std::exp2(vibrato / 1200.0);
            phase += f / kRate;
            phase -= std::floor(phase);
            double v = 0;
            for (int h = 1; h * f < 9000.0; ++h)
                v += std::sin(2 * kPi * h * phase) / (static_cast<double>(h) * h);
            // A breath of noise, as any real voice has.
            noise = noise * 1664525u + 1013904223u;
            v += 0.01 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
            source[at] = v;
        }
        t0 += n.seconds;
    }
    std::vector<double> voice(count, 0.0);
    for (const Formant& fm : s.formants) {
        const double r = std::exp(-kPi * fm.bandwidth / kRate);
        const double a1 = -2 * r * std::cos(2 * kPi * fm.hz / kRate), a2 = r * r;
        double y1 = 0, y2 = 0;
        for (size_t i = 0; i < count; ++i) {
            const double y = (1 - r) * source[i] - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            voice[i] += fm.gain * y;
        }
    }
    // Fade in and out, and a peak at -6 dBFS.
    double peak = 1e-12;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        voice[i] *= std::min({1.0, t / 0.08, (total - t) / 0.15});
        peak = std::max(peak, std::fabs(voice[i]));
    }
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(voice[i] * 0.5 / peak);
    return out;
}

std::optional<std::vector<uint8_t>> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

CPlist SampleSettings(const FactorySample& s)
{
    CPlist version;
    version.Set("TarvData", CPlist(std::string("LW4.0")));
    CPlist transport;
    transport.Set("Start", CPlist(0.0f));
    transport.Set("End", CPlist(1.0f));
    transport.Set("LoopStart", CPlist(static_cast<float>(s.loopStart)));
    transport.Set("LoopEnd", CPlist(static_cast<float>(s.loopEnd)));
    transport.Set("ZoomStart", CPlist(0.0f));
    transport.Set("ZoomEnd", CPlist(1.0f));
    transport.Set("Speed", CPlist(1.0f));
    transport.Set("LoopMode", CPlist(Code(s.loopMode)));
    transport.Set("Trigger Play", CPlist(Code(s.triggerPlay)));
    transport.Set("Trigger Loop", CPlist(Code(s.triggerLoop)));
    transport.Set("Trigger Stop", CPlist(Code(s.triggerStop)));
    transport.Set("Speed Factor", CPlist(int32_t{1}));
    transport.Set("Start At Loop", CPlist(false));
    CPlist transportTree;
    transportTree.Set("Version", version);
    transportTree.Set("Sample Transport", transport);
    CPlist section;
    section.Set("Name", CPlist(std::string(s.name)));
    // A fixed date: the build stays deterministic, and factory samples sort
    // before the user's own of the same name.
    section.Set("Date", CPlist(std::string("2026-01-01 00:00:00.00")));
    section.Set("Favorite", CPlist(false));
    section.Set("Transport", transportTree);
    CPlist tree;
    tree.Set("Version", version);
    tree.Set("Sample Settings", section);
    return tree;
}

} // namespace

bool AddFactorySamples(CPlist& settings, const std::string& work, std::string& error)
{
    // Vowel formants of a singing voice (frequency, bandwidth, gain).
    const std::vector<Formant> ah = {{730, 90, 1.0}, {1090, 110, 0.5}, {2440, 160, 0.25}, {3400, 250, 0.1}};
    const std::vector<Formant> oo = {{300, 70, 1.0}, {870, 100, 0.35}, {2240, 150, 0.1}, {3300, 250, 0.05}};
    const std::vector<Formant> ee = {{270, 60, 1.0}, {2290, 120, 0.45}, {3010, 180, 0.3}, {3700, 250, 0.1}};
    const std::vector<Formant> mm = {{250, 60, 1.0}, {1200, 200, 0.08}, {2300, 250, 0.04}};
    const FactorySample samples[] = {
        {"AAH TENOR", {{220.0, 3.0}}, ah, 22, "Loop", 0.333, 0.666, "fk", "lk", "se"},
        {"OOH SOPRANO", {{659.26, 2.5}}, oo, 18, "Hold", 0.5, 0.5, "fk", "lk", "se"},
        {"EE CHOIR", {{329.63, 2.8}}, ee, 15, "Loop", 0.3, 0.7, "ak", "lk", "se"},
        {"HUMMED PHRASE", {{261.63, 0.6}, {293.66, 0.6}, {329.63, 0.6}, {392.0, 1.2}}, mm, 12, "Off", 0.333, 0.666,
            "fk", "lk", "se"},
    };
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(work, ec);
    CPlist library{CPlist::Dictionary{}};
    for (const FactorySample& s : samples) {
        const std::string ID = FactoryContentID(std::string("Larkwell factory sample ") + s.name);
        const fs::path fls = fs::path(work) / ("Sample " + ID + ".fls");
        const fs::path vol = fs::path(work) / ("Sample " + ID + ".vol");
        const std::vector<float> voice = Sing(s);
        {
            // Recorded as the microphone would be: the writer thread keeps
            // up with pieces fed no faster than its ring takes them.
            CFluentSampler sampler;
            sampler.Init(static_cast<float>(kRate), fls.string(), vol.string(), CConst::FilterBank(), 256, 1024);
            sampler.SetMode(CFluentSampler::kModeRec);
            for (size_t at = 0; at < voice.size(); at += CFluentSampler::kRecPiece) {
                const int n = static_cast<int>(std::min<size_t>(CFluentSampler::kRecPiece, voice.size() - at));
                if (!sampler.RecData(voice.data() + at, n)) {
                    error = std::string("recording the factory sample ") + s.name + " failed";
                    return false;
                }
            }
            sampler.SetMode(CFluentSampler::kModeOff);
        }
        std::optional<std::vector<uint8_t>> audio = ReadAll(fls), levels = ReadAll(vol);
        fs::remove(fls, ec);
        fs::remove(vol, ec);
        if (!audio || !levels || audio->empty()) {
            error = std::string("the factory sample ") + s.name + " left no files";
            return false;
        }
        settings.Set("Sample " + ID + ".fls", CPlist(std::move(*audio)));
        settings.Set("Sample " + ID + ".vol", CPlist(std::move(*levels)));
        library.Set(ID, SampleSettings(s));
    }
    settings.Set("Samples", library);
    return true;
}

} // namespace lw::assets
