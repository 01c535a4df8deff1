#include "sys/codec/AudioStream.h"

#include <string_view>

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>

namespace lw {

struct CAudioFileReader::File {
    SNDFILE* handle = nullptr;
    ~File()
    {
        if (handle)
            sf_close(handle);
    }
};

CAudioFileReader::CAudioFileReader() = default;
CAudioFileReader::~CAudioFileReader() = default;

bool CAudioFileReader::Open(const std::string& path, std::string& error)
{
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    m_file = std::make_unique<File>();
    m_file->handle = handle;
    if (info.channels <= 0 || info.samplerate <= 0) {
        error = "'" + path + "' is not an audio file";
        return false;
    }
    m_rate = info.samplerate;
    m_channels = info.channels;
    m_frames = info.frames;
    // libsndfile reads what a cut-short file holds and notes, in its log,
    // the audio chunk's announced length beside what it found.
    char log[8192] = {};
    sf_command(handle, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string_view text(log);
    for (const char* chunk : {"\ndata : ", "\nSSND : "}) {
        const size_t at = text.find(chunk);
        if (at != std::string_view::npos) {
            const size_t end = text.find('\n', at + 1);
            m_cutShort |= text.substr(at, end - at).find("(should be") != std::string_view::npos;
        }
    }
    return true;
}

long CAudioFileReader::ReadMono(float* mono, long frames)
{
    if (!m_file || !m_file->handle)
        return -1;
    m_interleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_channels));
    const sf_count_t got = sf_readf_float(m_file->handle, m_interleaved.data(), frames);
    if (got < 0 || sf_error(m_file->handle) != SF_ERR_NO_ERROR)
        return -1;
    for (sf_count_t i = 0; i < got; ++i) {
        double s = 0;
        for (int c = 0; c < m_channels; ++c)
            s += m_interleaved[static_cast<size_t>(i) * static_cast<size_t>(m_channels) + static_cast<size_t>(c)];
        mono[i] = static_cast<float>(s / m_channels);
    }
    return static_cast<long>(got);
}

struct CAudioFileWriter::File {
    SNDFILE* handle = nullptr;
    ~File()
    {
        if (handle)
            sf_close(handle);
    }
};

CAudioFileWriter::CAudioFileWriter() = default;
CAudioFileWriter::~CAudioFileWriter() = default;

bool CAudioFileWriter::Open(const std::string& path, int rate, int channels, SampleFormat format, std::string& error)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    const int sub = format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
        : format == SampleFormat::Pcm24           ? SF_FORMAT_PCM_24
                                                  : SF_FORMAT_FLOAT;
    info.format = SF_FORMAT_WAV | sub;
    if (!sf_format_check(&info)) {
        error = "unsupported output format";
        return false;
    }
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!handle) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    m_file = std::make_unique<File>();
    m_file->handle = handle;
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE); // integer formats clip rather than wrap
    m_failed = false;
    return true;
}

bool CAudioFileWriter::Write(const float* interleaved, long frames)
{
    if (!m_file || !m_file->handle)
        return false;
    if (sf_writef_float(m_file->handle, interleaved, frames) != frames)
        m_failed = true;
    return !m_failed;
}

bool CAudioFileWriter::Close(std::string& error)
{
    if (!m_file || !m_file->handle) {
        error = "no output file";
        return false;
    }
    const int result = sf_close(m_file->handle);
    m_file->handle = nullptr;
    if (m_failed || result != 0) {
        error = "write error (disk full?)";
        return false;
    }
    return true;
}

struct CStreamResampler::State {
    SRC_STATE* src = nullptr;
    ~State()
    {
        if (src)
            src_delete(src);
    }
};

CStreamResampler::CStreamResampler() = default;
CStreamResampler::~CStreamResampler() = default;

bool CStreamResampler::Init(int fromRate, int toRate, std::string& error)
{
    int code = 0;
    m_state = std::make_unique<State>();
    m_state->src = src_new(SRC_SINC_BEST_QUALITY, 1, &code);
    if (!m_state->src) {
        error = std::string("rate conversion failed: ") + src_strerror(code);
        return false;
    }
    m_ratio = static_cast<double>(toRate) / fromRate;
    return true;
}

bool CStreamResampler::Process(const float* in, long n, bool end, std::vector<float>& out, std::string& error)
{
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = n;
    data.src_ratio = m_ratio;
    data.end_of_input = end ? 1 : 0;
    m_buffer.resize(static_cast<size_t>(std::ceil(static_cast<double>(n) * m_ratio)) + 4096);
    for (;;) {
        data.data_out = m_buffer.data();
        data.output_frames = static_cast<long>(m_buffer.size());
        const int code = src_process(m_state->src, &data);
        if (code != 0) {
            error = std::string("rate conversion failed: ") + src_strerror(code);
            return false;
        }
        out.insert(out.end(), m_buffer.begin(), m_buffer.begin() + data.output_frames_gen);
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // At the end keep draining until the converter has nothing left.
        if (data.input_frames == 0 && (!end || data.output_frames_gen == 0))
            return true;
    }
}

} // namespace lw
