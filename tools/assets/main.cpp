// larkwell-make-datasets: writes the data sets that the product embeds,
// packed as the product reads them. Run by the build; deterministic, so the
// same sources always give the same bytes.
//
//   larkwell-make-datasets OUTPUT_DIR PRESETS_DIR [--report]
//
// PRESETS_DIR holds the factory presets' sources (Base.plist, Factory.plist).

#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"
#include "tools/assets/FactorySamples.h"
#include "tools/assets/FactorySettings.h"
#include "tools/assets/IntroSounds.h"
#include "tools/assets/NoiseLoop.h"
#include "tools/assets/RobotBanks.h"
#include "tools/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace lw;
using namespace lw::assets;

namespace {

// Seeds of the scrambled data sets; any value works.
constexpr uint32_t kRobotBanksSeed = 0x4C57524Bu;
constexpr uint32_t kAudioSeed = 0x4C574155u;
constexpr uint32_t kSettingsSeed = 0x4C575354u;

bool WriteDataSet(const fs::path& path, const CPlist& dictionary, CPacker::Mode mode, uint32_t seed)
{
    const auto packed = CPackedDictionary::Encode(dictionary);
    if (!packed) {
        std::fprintf(stderr, "larkwell-make-datasets: cannot pack %s\n", path.string().c_str());
        return false;
    }
    if (!tools::WriteWholeFile(path, CPacker::Pack(*packed, mode, seed))) {
        std::fprintf(stderr, "larkwell-make-datasets: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: larkwell-make-datasets OUTPUT_DIR PRESETS_DIR [--report]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const fs::path presets = argv[2];
    const bool report = argc > 3 && std::strcmp(argv[3], "--report") == 0;
    std::error_code ec;
    fs::create_directories(dir, ec);

    CPlist banks;
    double worstCents = 0;
    size_t bankBytes = 0;
    for (int i = 0; i < kBankCount; ++i) {
        const int note = kBankFirstNote + i;
        const double f0 = 130.8 * std::exp2(note / 12.0);
        const RowLength len = RobotRowLength(f0);
        // A loop that plays out of tune would be heard as a detuned robot.
        if (len.samples == 0 || std::fabs(len.cents) >= 1.0) {
            std::fprintf(stderr, "larkwell-make-datasets: no row length in tune for note %d\n", note);
            return 1;
        }
        worstCents = std::max(worstCents, std::fabs(len.cents));
        std::vector<uint8_t> bank = MakeRobotBank(note);
        bankBytes += bank.size();
        if (report) {
            // Level of the bank: the loudest sample, and the RMS of its rows
            // (lowest, middle and highest band), in dB of full scale.
            int peak = 0;
            double rowRms[kBankRows] = {};
            for (int w = 0; w < kBankRows; ++w) {
                double sum = 0;
                for (int t = 0; t < len.samples; ++t) {
                    const size_t at = 4 + 2 * (static_cast<size_t>(w) * static_cast<size_t>(len.samples) + static_cast<size_t>(t));
                    const auto v = static_cast<int16_t>(bank[at] | (bank[at + 1] << 8));
                    peak = std::max(peak, std::abs(static_cast<int>(v)));
                    sum += static_cast<double>(v) * v;
                }
                rowRms[w] = 20 * std::log10(std::sqrt(sum / len.samples) / 32768 + 1e-12);
            }
            std::printf("bank %4d  f0 %9.2f Hz  m_nt %5d  periods %4d  error %+.3f cents  peak %5d  rows %.1f %.1f %.1f %.1f dB\n",
                        note, f0, len.samples, len.periods, len.cents, peak, rowRms[0], rowRms[8], rowRms[16], rowRms[23]);
        }
        char key[32];
        std::snprintf(key, sizeof key, "bank %d.bank", note);
        banks.Set(key, CPlist(std::move(bank)));
    }
    if (!WriteDataSet(dir / "RobotBanks.lwd", banks, CPacker::Mode::G, kRobotBanksSeed))
        return 1;

    CPlist audio;
    audio.Set("LW Noise Loop.wav", CPlist(MakeNoiseLoopWav()));
    audio.Set("LW Intro.m4a", CPlist(MakeIntroWav()));
    audio.Set("LW Hydro.wav", CPlist(MakeHydroWav()));
    if (!WriteDataSet(dir / "Audio.lwd", audio, CPacker::Mode::X, kAudioSeed))
        return 1;

    std::string error;
    const std::optional<CPlist> settings = MakeFactorySettings((presets / "Base.plist").string(),
        (presets / "Factory.plist").string(), error);
    if (!settings) {
        std::fprintf(stderr, "larkwell-make-datasets: factory presets: %s\n", error.c_str());
        return 1;
    }
    CPlist withSamples = *settings;
    if (!AddFactorySamples(withSamples, (dir / "samples.tmp").string(), error)) {
        std::fprintf(stderr, "larkwell-make-datasets: factory samples: %s\n", error.c_str());
        return 1;
    }
    fs::remove_all(dir / "samples.tmp", ec);
    if (!WriteDataSet(dir / "Settings.lwd", withSamples, CPacker::Mode::G, kSettingsSeed))
        return 1;

    if (report) {
        std::printf("factory presets: %zu, factory samples: %zu\n", settings->Find("Presets")->Count(),
            withSamples.Find("Samples")->Count());
        const LoopLength loop = NoiseLoopLength();
        std::printf("robot banks: %zu bytes of bank files, worst pitch error %.3f cents\n", bankBytes, worstCents);
        std::printf("noise loop: %d samples, %d periods, pitch %.4f Hz\n", loop.samples, loop.periods,
                    loop.periods * kNoiseLoopRate / loop.samples);
    }
    return 0;
}
