#include "sys/codec/AudioFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>

namespace lw {

bool ReadAudioFile(const std::string& path, CAudioData& out, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "'" + path + "' is not an audio file";
        return false;
    }
    out.sampleRate = info.samplerate;
    out.channels = info.channels;
    out.samples.assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    if (got < 0) {
        error = "cannot read the audio of '" + path + "'";
        return false;
    }
    out.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return true;
}

bool WriteWavFile(const std::string& path, const CAudioData& data, SampleFormat format, std::string& error)
{
    SF_INFO info{};
    info.samplerate = data.sampleRate;
    info.channels = data.channels;
    const int sub = format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
        : format == SampleFormat::Pcm24           ? SF_FORMAT_PCM_24
                                                  : SF_FORMAT_FLOAT;
    info.format = SF_FORMAT_WAV | sub;
    if (!sf_format_check(&info)) {
        error = "unsupported output format";
        return false;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    // Integer formats clip rather than wrap.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(data.Frames());
    const sf_count_t written = sf_writef_float(file, data.samples.data(), frames);
    const int closeResult = sf_close(file);
    if (written != frames || closeResult != 0) {
        error = "cannot write '" + path + "': disk full or write error";
        return false;
    }
    return true;
}

std::vector<float> MixToMono(const CAudioData& data)
{
    const size_t frames = data.Frames();
    std::vector<float> mono(frames);
    const auto nc = static_cast<size_t>(data.channels);
    for (size_t i = 0; i < frames; ++i) {
        double s = 0;
        for (size_t c = 0; c < nc; ++c)
            s += data.samples[i * nc + c];
        mono[i] = static_cast<float>(s / static_cast<double>(nc));
    }
    return mono;
}

bool ResampleOffline(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>& out, std::string& error)
{
    if (fromRate == toRate) {
        out = in;
        return true;
    }
    const double ratio = static_cast<double>(toRate) / fromRate;
    out.assign(static_cast<size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) + 16, 0.0f);
    SRC_DATA src{};
    src.data_in = in.data();
    src.input_frames = static_cast<long>(in.size());
    src.data_out = out.data();
    src.output_frames = static_cast<long>(out.size());
    src.src_ratio = ratio;
    const int result = src_simple(&src, SRC_SINC_BEST_QUALITY, 1);
    if (result != 0) {
        error = std::string("rate conversion failed: ") + src_strerror(result);
        return false;
    }
    out.resize(static_cast<size_t>(src.output_frames_gen));
    return true;
}

} // namespace lw
