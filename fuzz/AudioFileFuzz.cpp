// The import reader on any bytes, under a .wav and a .m4a name (decoders are
// chosen by content, but FFmpeg also weighs the name): it opens the file or
// says why not, and what it reads fits the buffer it was given and is sound
// (no value that is not a number, infinite or beyond +40 dBFS), at 44.1 kHz
// stereo and at the file's own rate, with a seek back to the start between.
// First the start-up's header repair looks at it as at a tape a crash cut
// short: it leaves it alone or writes a header that the reader then takes.

#include "dsp/base/BadSamples.h"
#include "media/CReadAudioFile.h"
#include "media/RepairWav.h"
#include "sys/codec/AvDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Enough to reach past any header and through a few codec packets; a few
// bytes of a lossy stream may announce minutes of silence.
constexpr int kMaxFrames = 4 * 44100;

void ReadThrough(const std::string& path, float rate, unsigned channels)
{
    lw::CReadAudioFile file;
    const long long length = file.Open(path, rate, channels);
    if (length == 0) {
        if (file.Error().empty())
            std::abort();
        return;
    }
    const bool asked = channels == 0 || file.Channels() == static_cast<int>(channels);
    if (length < 0 || file.Channels() <= 0 || file.SampleRate() <= 0 || !asked)
        std::abort();
    static float buffer[1024 * 64];
    const int frames = static_cast<int>(sizeof buffer / sizeof buffer[0]) / file.Channels();
    const int block = frames < 1024 ? frames : 1024;
    for (int total = 0, pass = 0; pass < 2; ++pass) {
        for (int n; total < kMaxFrames && (n = file.Read(buffer, block)) > 0;) {
            if (n > block)
                std::abort();
            for (int i = 0; i < n * file.Channels(); ++i)
                if (lw::IsBadSample(buffer[i]))
                    std::abort();
            total += n;
        }
        if (!file.Seek(0))
            break;
        total = kMaxFrames - 4096;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (lw::SilenceCodecMessages(), true);
    (void)quiet;
    const auto base = std::filesystem::temp_directory_path() / ("lw-fuzz-audio-" + std::to_string(::getpid()));
    const std::string wav = base.string() + ".wav", m4a = base.string() + ".m4a";
    if (FILE* f = std::fopen(wav.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    lw::RepairWavHeader(wav, 2, 44100);
    ReadThrough(wav, 44100, 2);
    std::filesystem::rename(wav, m4a);
    ReadThrough(m4a, 0, 0);
    std::filesystem::remove(m4a);
    return 0;
}
