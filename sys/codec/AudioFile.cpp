/*
 * Reads a whole audio file into CAudioData through libsndfile, and writes one as WAV through
 * CAudioFileWriter.
 */
#include "sys/codec/AudioFile.h"

#include "sys/codec/AudioStream.h"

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
    // Sized from the announced frame count and zero-filled; a short file yields fewer frames, and
    // the buffer is trimmed to them below.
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
    CAudioFileWriter writer;
    if (!writer.Open(path, data.sampleRate, data.channels, format, error))
        return false;
    // Write's result is not checked here: a failed write sets the writer's m_failed, and Close
    // then reports it.
    writer.Write(data.samples.data(), static_cast<long>(data.Frames()));
    return writer.Close(error);
}

} // namespace lw
