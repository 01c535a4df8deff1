/*
 * Streams audio files in and out and converts sample rates. CAudioFileReader reads through
 * libsndfile and, when libsndfile cannot open a file and anyFormat is set, falls back to
 * CAvDecoder. After a successful Open one of m_file and m_decoder is set, and Read, ReadMono and
 * Seek dispatch to it. The reader flags cut-short files from libsndfile's log at open and from its
 * error state during reads. CAudioFileWriter maps a file type and sample format to libsndfile's
 * format bits and turns MP3 bit rates into a compression level. CStreamResampler wraps
 * libsamplerate: Convert makes one src_process call, and Process repeats it until all the input is
 * used.
 */
#include "sys/codec/AudioStream.h"

#include "sys/codec/AvDecoder.h"

#include <algorithm>
#include <string_view>

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>

namespace lw {

// Owns the SNDFILE handle, so dropping m_file closes the file.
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

bool CAudioFileReader::Open(const std::string& path, std::string& error, bool anyFormat)
{
    // Any file already open is closed first, so a reused reader starts clean.
    Close();
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) {
        // With a null handle, sf_error reports why the last sf_open failed.
        const int code = sf_error(nullptr);
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        // System errors such as a missing file or a denied permission are not retried with FFmpeg,
        // and without anyFormat only libsndfile is tried.
        if (!anyFormat || code == SF_ERR_SYSTEM)
            return false;
        // Not a type libsndfile knows (or one of its encodings it does not
        // decode): FFmpeg may. Its reason is the better one only when
        // libsndfile did not recognise the file at all.
        auto decoder = std::make_unique<CAvDecoder>();
        std::string reason;
        if (!decoder->Open(path, reason)) {
            // In every other case libsndfile's reason is kept.
            if (code == SF_ERR_UNRECOGNISED_FORMAT)
                error = reason;
            return false;
        }
        m_decoder = std::move(decoder);
        m_rate = m_decoder->SampleRate();
        m_channels = m_decoder->Channels();
        m_frames = m_decoder->Frames();
        return true;
    }
    // From here m_file owns the handle, so Close or the destructor closes it, on the error return
    // below too.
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
    // WAV calls its audio chunk "data" and AIFF calls it "SSND"; a log line for either that
    // contains "(should be" marks an announced length unlike the one found.
    for (const char* chunk : {"\ndata : ", "\nSSND : "}) {
        const size_t at = text.find(chunk);
        if (at != std::string_view::npos) {
            // On the log's last line end is npos, and substr then takes the rest of the text.
            const size_t end = text.find('\n', at + 1);
            m_cutShort |= text.substr(at, end - at).find("(should be") != std::string_view::npos;
        }
    }
    return true;
}

void CAudioFileReader::Close()
{
    m_file.reset();
    m_decoder.reset();
    // A closed reader reports no rate, channels or frames.
    m_rate = m_channels = 0;
    m_frames = 0;
    m_cutShort = false;
}

long CAudioFileReader::Read(float* interleaved, long frames)
{
    if (m_decoder)
        return m_decoder->Read(interleaved, frames);
    // -1 when no file is open.
    if (!m_file || !m_file->handle)
        return -1;
    const sf_count_t got = sf_readf_float(m_file->handle, interleaved, frames);
    if (got < 0)
        return -1;
    // libsndfile stops where a damaged or cut-short stream stops and says so
    // only through its error state: that is the end of what the file holds.
    if (got < frames && sf_error(m_file->handle) != SF_ERR_NO_ERROR)
        m_cutShort = true;
    return static_cast<long>(got);
}

long CAudioFileReader::ReadMono(float* mono, long frames)
{
    // Averages the channels of each frame: a stereo frame (0.5, -0.1) gives 0.2.
    if (!m_decoder && (!m_file || !m_file->handle))
        return -1;
    // A scratch buffer kept between calls; it grows to the largest request and is not shrunk.
    m_interleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_channels));
    long got = 0;
    if (m_decoder) {
        got = m_decoder->Read(m_interleaved.data(), frames);
    } else {
        got = static_cast<long>(sf_readf_float(m_file->handle, m_interleaved.data(), frames));
        // Unlike Read, any libsndfile error here fails the whole call, even when some frames
        // arrived.
        if (sf_error(m_file->handle) != SF_ERR_NO_ERROR)
            return -1;
    }
    if (got < 0)
        return -1;
    for (long i = 0; i < got; ++i) {
        // Sums in double, then divides by the channel count.
        double s = 0;
        for (int c = 0; c < m_channels; ++c)
            s += m_interleaved[static_cast<size_t>(i) * static_cast<size_t>(m_channels) + static_cast<size_t>(c)];
        mono[i] = static_cast<float>(s / m_channels);
    }
    return got;
}

bool CAudioFileReader::Seek(long long frame)
{
    if (m_decoder)
        return m_decoder->Seek(frame);
    if (!m_file || !m_file->handle || frame < 0)
        return false;
    // sf_seek returns the new position, so any other result counts as failure.
    return sf_seek(m_file->handle, frame, SEEK_SET) == frame;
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
    // WAV with no bit rate.
    return Open(path, AudioFileType::Wav, rate, channels, format, 0, error);
}

namespace {

// The name used in error messages.
const char* TypeName(AudioFileType type)
{
    switch (type) {
    case AudioFileType::Wav: return "WAV";
    case AudioFileType::Aiff: return "AIFF";
    case AudioFileType::Caf: return "CAF";
    case AudioFileType::Flac: return "FLAC";
    case AudioFileType::Vorbis: return "Ogg Vorbis";
    case AudioFileType::Opus: return "Opus";
    case AudioFileType::Mp3: return "MP3";
    }
    return "?";
}

// libsndfile sets LAME's constant bit rate from a compression level in
// [0, 1] that spans the bit rates the MPEG version at this rate allows.
double Mp3CompressionLevel(int rate, int bitRate)
{
    // At 44100 Hz and 128000 bit/s: top 320, bottom 32, level (320 - 128) / 288 = 0.667. Below
    // 32000 Hz the top is 160, and below 16000 Hz it is 64, with a bottom of 8. Requests outside
    // the span are clamped, so 500 kbit/s at 44100 Hz gives level 0.
    const double top = rate >= 32000 ? 320 : rate >= 16000 ? 160 : 64;
    const double bottom = rate >= 32000 ? 32 : 8;
    const double kbps = std::clamp(bitRate / 1000.0, bottom, top);
    return (top - kbps) / (top - bottom);
}

} // namespace

bool CAudioFileWriter::Open(const std::string& path, AudioFileType type, int rate, int channels, SampleFormat format,
    int bitRate, std::string& error)
{
    // Any file already open is closed first.
    m_file.reset();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // The sample format matters only for WAV, AIFF, CAF and FLAC; the lossy types ignore it.
    const int sub = format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
        : format == SampleFormat::Pcm24           ? SF_FORMAT_PCM_24
                                                  : SF_FORMAT_FLOAT;
    switch (type) {
    case AudioFileType::Wav: info.format = SF_FORMAT_WAV | sub; break;
    case AudioFileType::Aiff: info.format = SF_FORMAT_AIFF | sub; break;
    case AudioFileType::Caf: info.format = SF_FORMAT_CAF | sub; break;
    case AudioFileType::Flac: info.format = SF_FORMAT_FLAC | sub; break;
    case AudioFileType::Vorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case AudioFileType::Opus: info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS; break;
    case AudioFileType::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    }
    // sf_format_check rejects combinations libsndfile cannot write, such as FLAC with Float32.
    if (rate <= 0 || channels <= 0 || !sf_format_check(&info)) {
        error = std::string("cannot write ") + TypeName(type) + " with " + std::to_string(channels) + " channel"
            + (channels == 1 ? "" : "s") + " at " + std::to_string(rate) + " Hz";
        return false;
    }
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!handle) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    m_file = std::make_unique<File>();
    m_file->handle = handle;
    // A bit rate of 0 leaves libsndfile's own MP3 setting.
    if (type == AudioFileType::Mp3 && bitRate > 0) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        double level = Mp3CompressionLevel(rate, bitRate);
        // Setting the mode reports no success flag; reading it back does.
        sf_command(handle, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (sf_command(handle, SFC_GET_BITRATE_MODE, nullptr, 0) != SF_BITRATE_MODE_CONSTANT
            || !sf_command(handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
            error = "cannot set the MP3 bit rate to " + std::to_string(bitRate);
            return false;
        }
    }
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE); // integer formats clip rather than wrap
    // Clears any failure left by an earlier file.
    m_failed = false;
    return true;
}

bool CAudioFileWriter::Write(const float* interleaved, long frames)
{
    if (!m_file || !m_file->handle)
        return false;
    // One short write sets the failure for good: later writes are still attempted, but each
    // returns false and Close reports the error.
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
    // Cleared so that File's destructor does not close the handle a second time.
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

bool CStreamResampler::Init(double fromRate, double toRate, std::string& error, int channels, ResampleQuality quality)
{
    m_state.reset();
    // The output rate over the input rate: 44100 to 48000 gives about 1.088.
    m_ratio = toRate / fromRate;
    m_channels = channels;
    // Written as !(rate > 0), so a NaN rate is rejected as well.
    if (!(fromRate > 0) || !(toRate > 0) || channels < 1 || src_is_valid_ratio(m_ratio) == 0) {
        error = "cannot convert " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz";
        return false;
    }
    int code = 0;
    m_state = std::make_unique<State>();
    // Best selects libsamplerate's best sinc converter; any other quality gets the medium one.
    m_state->src = src_new(quality == ResampleQuality::Best ? SRC_SINC_BEST_QUALITY : SRC_SINC_MEDIUM_QUALITY, channels, &code);
    if (!m_state->src) {
        error = std::string("rate conversion failed: ") + src_strerror(code);
        return false;
    }
    return true;
}

// Clears the converter's history, so a new stream at the same ratio starts fresh.
void CStreamResampler::Reset()
{
    if (m_state && m_state->src)
        src_reset(m_state->src);
}

long CStreamResampler::Convert(const float* in, long n, long& used, float* out, long capacity, bool end)
{
    // Zero unless src_process succeeds.
    used = 0;
    if (!m_state || !m_state->src)
        return -1;
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = n;
    data.data_out = out;
    data.output_frames = capacity;
    data.src_ratio = m_ratio;
    // With end set, libsamplerate knows no input follows and flushes the samples it holds back.
    data.end_of_input = end ? 1 : 0;
    if (src_process(m_state->src, &data) != 0)
        return -1;
    // The input used can fall short of n when out fills up; the caller passes the rest again.
    used = data.input_frames_used;
    return data.output_frames_gen;
}

bool CStreamResampler::Process(const float* in, long n, bool end, std::vector<float>& out, std::string& error)
{
    if (!m_state || !m_state->src) {
        error = "rate conversion failed: not set up";
        return false;
    }
    const auto ch = static_cast<size_t>(m_channels);
    // Room for n * ratio frames rounded up, plus 4096: 1000 frames at 48000/44100 give 1089 + 4096
    // = 5185.
    const long capacity = static_cast<long>(std::ceil(static_cast<double>(n) * m_ratio)) + 4096;
    m_buffer.resize(static_cast<size_t>(capacity) * ch);
    for (;;) {
        long used = 0;
        const long made = Convert(in, n, used, m_buffer.data(), capacity, end);
        if (made < 0) {
            error = "rate conversion failed";
            return false;
        }
        // Appends made frames of ch samples each.
        out.insert(out.end(), m_buffer.begin(), m_buffer.begin() + static_cast<long>(static_cast<size_t>(made) * ch));
        in += static_cast<size_t>(used) * ch;
        // The loop goes on while input remains; at the end it also goes on until a call produces
        // nothing.
        n -= used;
        // At the end keep draining until the converter has nothing left.
        if (n == 0 && (!end || made == 0))
            return true;
    }
}

} // namespace lw
