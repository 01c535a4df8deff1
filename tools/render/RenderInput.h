#pragma once
// What a render plays into the unit's input: an audio file of any type the
// media layer reads (the reader a sample import uses, so a file --sample
// takes is an INPUT too: WAV, AIFF, FLAC, MP3, AAC in .m4a, ...), mixed to
// mono at the file's own rate; or silence of a given length, when a library
// sample plays alone and nothing is sung into the unit.
//
// [main thread] The renderer's thread.

#include "media/CReadAudioFile.h"

#include <string>

namespace lw::render {

class RenderInput {
public:
    // False, with a one-line reason in error, when the file holds no audio
    // we can read.
    bool Open(const std::string& path, std::string& error);
    // frames of silence at rate.
    void OpenSilence(long long frames, int rate);

    int SampleRate() const { return m_rate; }
    // The length the input announces.
    long long Frames() const { return m_frames; }
    // The file announces more audio than it holds.
    bool CutShort() const { return m_silence < 0 && m_file.CutShort(); }
    // Up to frames mono frames; the count read, 0 at the end, -1 when the
    // file cannot be read on (then error says why).
    long Read(float* mono, long frames, std::string& error);

private:
    CReadAudioFile m_file;
    long long m_silence = -1; // frames of silence still to give; -1 for a file
    long long m_frames = 0;
    int m_rate = 0;
};

} // namespace lw::render
