#include "sys/codec/AvDecoder.h"

#include "sys/codec/AvLibrary.h"

#include <algorithm>
#include <vector>

namespace lw {

namespace {

// A stream that yields this many undecodable packets in a row is damaged
// beyond concealment (or no audio at all); single bad packets are skipped.
constexpr int kMaxBadPackets = 64;

// Decoded frames dropped before a seek target: codecs with overlapping
// transforms (AAC, Vorbis, MP3) need a packet or two before it to rebuild
// their overlap, or the first block after a seek clicks.
constexpr long long kSeekPreroll = 4096;

std::string AvError(const AvLibrary& av, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

template <typename T, typename Convert>
void CopyAs(const AVFrame& f, bool planar, int fileChannels, int from, long n, float* out, int channels, Convert convert)
{
    for (long i = 0; i < n; ++i) {
        const long at = from + i;
        for (int c = 0; c < channels; ++c) {
            float v = 0;
            if (c < fileChannels) {
                const T* p = planar ? reinterpret_cast<const T*>(f.extended_data[c]) + at
                                    : reinterpret_cast<const T*>(f.extended_data[0]) + at * fileChannels + c;
                v = convert(*p);
            }
            out[i * channels + c] = v;
        }
    }
}

// Frames [from, from + n) of a decoded frame into interleaved floats. A
// stream that changes its channel count midway keeps the count it began
// with: missing channels are silent, extra ones dropped.
void CopyOut(const AvLibrary& av, const AVFrame& f, int from, long n, float* out, int channels)
{
    const auto format = static_cast<AVSampleFormat>(f.format);
    const bool planar = av.av_sample_fmt_is_planar(format) != 0;
    const int fileChannels = f.ch_layout.nb_channels;
    switch (av.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        CopyAs<float>(f, planar, fileChannels, from, n, out, channels, [](float x) { return x; });
        return;
    case AV_SAMPLE_FMT_DBL:
        CopyAs<double>(f, planar, fileChannels, from, n, out, channels, [](double x) { return static_cast<float>(x); });
        return;
    case AV_SAMPLE_FMT_S16:
        CopyAs<int16_t>(f, planar, fileChannels, from, n, out, channels,
            [](int16_t x) { return static_cast<float>(x) * (1.0f / 32768.0f); });
        return;
    case AV_SAMPLE_FMT_S32:
        CopyAs<int32_t>(f, planar, fileChannels, from, n, out, channels,
            [](int32_t x) { return static_cast<float>(static_cast<double>(x) * (1.0 / 2147483648.0)); });
        return;
    case AV_SAMPLE_FMT_S64:
        CopyAs<int64_t>(f, planar, fileChannels, from, n, out, channels,
            [](int64_t x) { return static_cast<float>(static_cast<double>(x) * (1.0 / 9223372036854775808.0)); });
        return;
    case AV_SAMPLE_FMT_U8:
        CopyAs<uint8_t>(f, planar, fileChannels, from, n, out, channels,
            [](uint8_t x) { return (static_cast<float>(x) - 128.0f) * (1.0f / 128.0f); });
        return;
    default:
        std::fill(out, out + n * channels, 0.0f);
        return;
    }
}

} // namespace

struct CAvDecoder::State {
    explicit State(const AvLibrary& library) : av(library) {}

    const AvLibrary& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t startTime = 0;  // the stream's first timestamp, in timeBase
    int framePos = 0;       // frames of frame already delivered
    long long position = 0; // frames delivered since the start
    long long limit = -1;   // the exact length the container declares, -1 none
    long long skipTo = -1;  // after a seek: decoded frames before this are dropped
    bool draining = false, ended = false;
    int badPackets = 0;

    ~State()
    {
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
    }

    // Decodes the next frame into frame: 1 done, 0 at the end, -1 damaged.
    int Next();
    void Restart(long long target);
};

int CAvDecoder::State::Next()
{
    for (;;) {
        int r = av.avcodec_receive_frame(codec, frame);
        if (r >= 0) {
            badPackets = 0;
            framePos = 0;
            if (frame->nb_samples <= 0)
                continue;
            if (skipTo >= 0) {
                const int64_t ts = frame->best_effort_timestamp;
                if (ts == AV_NOPTS_VALUE) {
                    // No timestamps to place the frame by: take it as the target.
                    position = skipTo;
                } else {
                    const long long first = av.av_rescale_q(ts - startTime, timeBase, AVRational{1, codec->sample_rate});
                    if (first + frame->nb_samples <= skipTo)
                        continue;
                    framePos = static_cast<int>(std::max(0LL, skipTo - first));
                    position = first + framePos;
                }
                skipTo = -1;
            }
            return 1;
        }
        if (r == AVERROR_EOF)
            return 0;
        if (r != AVERROR(EAGAIN)) {
            if (++badPackets > kMaxBadPackets)
                return -1;
            continue;
        }
        if (draining)
            return 0;
        r = av.av_read_frame(format, packet);
        if (r < 0) {
            // The end, or where a cut-short file stops: what it holds is read.
            av.avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index != stream) {
            av.av_packet_unref(packet);
            continue;
        }
        r = av.avcodec_send_packet(codec, packet);
        av.av_packet_unref(packet);
        if (r < 0 && r != AVERROR(EAGAIN) && ++badPackets > kMaxBadPackets)
            return -1;
    }
}

void CAvDecoder::State::Restart(long long target)
{
    av.avcodec_flush_buffers(codec);
    av.av_frame_unref(frame);
    framePos = 0;
    position = target;
    skipTo = target;
    draining = ended = false;
    badPackets = 0;
}

CAvDecoder::CAvDecoder() = default;
CAvDecoder::~CAvDecoder() = default;

void CAvDecoder::Close()
{
    m_state.reset();
    m_rate = m_channels = 0;
    m_frames = 0;
}

bool CAvDecoder::Open(const std::string& path, std::string& error)
{
    Close();
    std::string missing;
    const AvLibrary* library = LoadAvLibrary(missing);
    if (!library) {
        error = "cannot read '" + path + "': M4A, AAC and other compressed audio need FFmpeg, which cannot be loaded ("
            + missing + ")";
        return false;
    }
    const AvLibrary& av = *library;
    auto s = std::make_unique<State>(av);
    // Bytes no demuxer recognises come back as invalid data or as the end
    // of the file: either way no type of audio file FFmpeg knows.
    auto reason = [&av](int code) {
        return code == AVERROR_INVALIDDATA || code == AVERROR_EOF ? std::string("not a type of audio file this program reads")
                                                                  : AvError(av, code);
    };
    int r = av.avformat_open_input(&s->format, path.c_str(), nullptr, nullptr);
    if (r >= 0)
        r = av.avformat_find_stream_info(s->format, nullptr);
    if (r < 0) {
        error = "cannot read '" + path + "': " + reason(r);
        return false;
    }
    const AVCodec* decoder = nullptr;
    s->stream = av.av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) {
        error = "'" + path + "' holds no audio that can be decoded";
        return false;
    }
    AVStream* st = s->format->streams[s->stream];
    s->codec = av.avcodec_alloc_context3(decoder);
    s->packet = av.av_packet_alloc();
    s->frame = av.av_frame_alloc();
    if (!s->codec || !s->packet || !s->frame) {
        error = "out of memory opening '" + path + "'";
        return false;
    }
    r = av.avcodec_parameters_to_context(s->codec, st->codecpar);
    if (r >= 0) {
        // Timestamps of decoded frames in the stream's units, to place them after a seek.
        s->codec->pkt_timebase = st->time_base;
        r = av.avcodec_open2(s->codec, decoder, nullptr);
    }
    if (r < 0) {
        error = "cannot decode '" + path + "': " + AvError(av, r);
        return false;
    }
    const int rate = s->codec->sample_rate;
    const int channels = s->codec->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0) {
        error = "'" + path + "' has no sample rate or no channels";
        return false;
    }
    s->timeBase = st->time_base;
    s->startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // MPEG-4 and other containers that give the stream's duration give the
    // length without the encoder's priming and padding; the decoder's last
    // packet is cut there. A length estimated from the bit rate (raw ADTS)
    // is only a guess and cuts nothing.
    long long declared = 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        declared = av.av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
        if (s->format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM)
            s->limit = declared;
    } else if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0) {
        declared = av.av_rescale(s->format->duration, rate, AV_TIME_BASE);
    }
    m_state = std::move(s);
    m_rate = rate;
    m_channels = channels;
    m_frames = declared;
    if (declared > 0)
        return true;

    // No length given: decode once to count it, then start over.
    std::vector<float> scratch(4096 * static_cast<size_t>(channels));
    long long count = 0;
    for (long n; (n = Read(scratch.data(), 4096)) > 0;)
        count += n;
    if (count == 0 || !Rewind()) {
        Close();
        error = count == 0 ? "'" + path + "' holds no audio" : "cannot read '" + path + "' from its start again";
        return false;
    }
    m_frames = count;
    return true;
}

bool CAvDecoder::Rewind()
{
    State& s = *m_state;
    if (s.av.av_seek_frame(s.format, s.stream, s.startTime, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    s.Restart(0);
    return true;
}

long CAvDecoder::Read(float* interleaved, long frames)
{
    if (!m_state || frames <= 0)
        return 0;
    State& s = *m_state;
    long done = 0;
    while (done < frames) {
        if (s.limit >= 0 && s.position >= s.limit)
            break;
        const int avail = s.frame->nb_samples - s.framePos;
        if (avail > 0) {
            long n = std::min<long>(avail, frames - done);
            if (s.limit >= 0)
                n = static_cast<long>(std::min<long long>(n, s.limit - s.position));
            CopyOut(s.av, *s.frame, s.framePos, n, interleaved + done * m_channels, m_channels);
            s.framePos += static_cast<int>(n);
            s.position += n;
            done += n;
            continue;
        }
        if (s.ended)
            break;
        const int got = s.Next();
        if (got < 0) {
            s.ended = true;
            return done > 0 ? done : -1;
        }
        if (got == 0) {
            s.av.av_frame_unref(s.frame);
            s.ended = true;
        }
    }
    return done;
}

bool CAvDecoder::Seek(long long frame)
{
    if (!m_state || frame < 0 || frame > m_frames)
        return false;
    State& s = *m_state;
    const long long from = std::max(0LL, frame - kSeekPreroll);
    const int64_t ts = s.av.av_rescale_q(from, AVRational{1, m_rate}, s.timeBase) + s.startTime;
    if (s.av.av_seek_frame(s.format, s.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    s.Restart(frame);
    return true;
}

void SilenceCodecMessages()
{
    std::string missing;
    if (const AvLibrary* av = LoadAvLibrary(missing))
        av->av_log_set_level(AV_LOG_QUIET);
}

} // namespace lw
