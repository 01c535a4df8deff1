/*
 * Encodes interleaved float audio as AAC into an MPEG-4 file, reaching FFmpeg through the
 * AvLibrary table. Open checks its arguments and builds the muxer, encoder, frame and packet in a
 * local State. That State moves into m_state only once the file header is written, so a failed
 * Open leaves no state. Write deinterleaves into the planar frame, and each full frame goes to
 * EncodeFrame, which muxes the packets that come back. Close flushes the short final frame and the
 * end of the stream, then writes the trailer and closes the file. Once m_failed is set, Write
 * refuses and Close skips encoding but still closes the file.
 */
#include "sys/codec/AacEncoder.h"

#include "sys/codec/AvLibrary.h"

#include <algorithm>

namespace lw {

namespace {

// Writes FFmpeg's text for an error code into a buffer of the size FFmpeg prescribes and returns
// it as a string.
std::string AvError(const AvLibrary& av, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Owns every FFmpeg object of one open file; a State dropped part way through Open frees whatever
// had been made so far.
struct CAacEncoder::State {
    explicit State(const AvLibrary& library) : av(library) {}

    const AvLibrary& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    int fill = 0;     // frames waiting in frame
    int64_t pts = 0;  // frames handed to the encoder

    // The file is closed only when pb was opened, which Open does late, so a State dropped earlier
    // frees the context without touching a file.
    ~State()
    {
        // An abandoned encoder would complain of the frames it still holds.
        if (codec)
            codec->log_level_offset = AV_LOG_TRACE;
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                av.avio_closep(&format->pb);
            av.avformat_free_context(format);
        }
    }
};

CAacEncoder::CAacEncoder() = default;
CAacEncoder::~CAacEncoder() = default;

bool CAacEncoder::Open(const std::string& path, int rate, int channels, int bitRate, std::string& error)
{
    // Reopening abandons any previous file as it stands (no trailer) and clears the failure left
    // by the last one.
    m_state.reset();
    m_failed = false;
    m_failure.clear();
    // Arguments are checked before FFmpeg is loaded, so bad ones are reported even where FFmpeg is
    // missing.
    if (channels < 1 || channels > 8) {
        error = "AAC takes 1 to 8 channels, not " + std::to_string(channels);
        return false;
    }
    if (rate < 7350 || rate > 96000) {
        error = "AAC takes rates from 7350 to 96000 Hz, not " + std::to_string(rate);
        return false;
    }
    if (bitRate < 0) {
        error = "a bit rate of " + std::to_string(bitRate) + " makes no sense";
        return false;
    }
    std::string missing;
    const AvLibrary* library = LoadAvLibrary(missing);
    if (!library) {
        error = "cannot write '" + path + "': AAC needs FFmpeg, which cannot be loaded (" + missing + ")";
        return false;
    }
    const AvLibrary& av = *library;
    const AVCodec* encoder = av.avcodec_find_encoder_by_name("aac");
    if (!encoder) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    // Every return false below destroys s, and ~State frees whatever was allocated.
    auto s = std::make_unique<State>(av);
    s->channels = channels;
    // "ipod" is FFmpeg's name for the .m4a flavour of MPEG-4 (brand "M4A ").
    int r = av.avformat_alloc_output_context2(&s->format, nullptr, "ipod", path.c_str());
    if (r < 0 || !s->format) {
        error = "cannot set up an MPEG-4 file: " + AvError(av, r);
        return false;
    }
    s->stream = av.avformat_new_stream(s->format, nullptr);
    s->codec = av.avcodec_alloc_context3(encoder);
    s->frame = av.av_frame_alloc();
    s->packet = av.av_packet_alloc();
    if (!s->stream || !s->codec || !s->frame || !s->packet) {
        error = "out of memory setting up the AAC encoder";
        return false;
    }
    AVCodecContext* c = s->codec;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = rate;
    av.av_channel_layout_default(&c->ch_layout, channels);
    // A bit rate of 0 means 64000 per channel: 128000 for stereo.
    c->bit_rate = bitRate > 0 ? bitRate : 64000LL * channels;
    // A time base of 1/rate makes pts a frame count: at 48000 Hz a pts of 48000 is one second.
    c->time_base = AVRational{1, rate};
    // When the muxer asks for a global header, the encoder is told to put its setup data in
    // extradata, which avcodec_parameters_from_context then copies to the stream.
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av.av_opt_set(c->priv_data, "aac_coder", "fast", 0);
    // The encoder reports its average quantiser at the end as information;
    // one level down it stays off stderr, while warnings still show.
    c->log_level_offset = AV_LOG_VERBOSE - AV_LOG_INFO;
    r = av.avcodec_open2(c, encoder, nullptr);
    if (r < 0) {
        error = "cannot set up the AAC encoder: " + AvError(av, r);
        return false;
    }
    // Copied only after avcodec_open2, which fills frame_size and extradata.
    r = av.avcodec_parameters_from_context(s->stream->codecpar, c);
    if (r < 0) {
        error = "cannot set up the AAC encoder: " + AvError(av, r);
        return false;
    }
    // The muxer may change the stream's time base when it writes the header, which is why
    // EncodeFrame rescales every packet.
    s->stream->time_base = c->time_base;

    s->frame->format = c->sample_fmt;
    s->frame->sample_rate = rate;
    // frame_size is only known once the encoder is open; the buffer below holds that many samples
    // per channel plane.
    s->frame->nb_samples = c->frame_size;
    av.av_channel_layout_copy(&s->frame->ch_layout, &c->ch_layout);
    r = av.av_frame_get_buffer(s->frame, 0);
    if (r < 0) {
        error = "out of memory setting up the AAC encoder";
        return false;
    }
    // The file on disk is first created here, after the encoder is ready.
    r = av.avio_open(&s->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        error = "cannot write '" + path + "': " + AvError(av, r);
        return false;
    }
    r = av.avformat_write_header(s->format, nullptr);
    if (r < 0) {
        error = "cannot write '" + path + "': " + AvError(av, r);
        return false;
    }
    // Only a fully set up encoder becomes m_state.
    m_state = std::move(s);
    return true;
}

bool CAacEncoder::Write(const float* interleaved, long frames)
{
    // Without an open file, or after a failure, nothing more is encoded.
    if (!m_state || m_failed)
        return false;
    State& s = *m_state;
    const AvLibrary& av = s.av;
    const int size = s.codec->frame_size;
    while (frames > 0) {
        // The encoder may still hold the buffers of the previous frame; av_frame_make_writable
        // gives the frame buffers of its own before filling starts.
        if (s.fill == 0 && av.av_frame_make_writable(s.frame) < 0) {
            m_failed = true;
            m_failure = "out of memory while encoding";
            return false;
        }
        // Takes what still fits in the frame: with frame_size 1024, fill 1000 and 100 frames
        // given, 24 go now and the other 76 start the next frame.
        const int n = static_cast<int>(std::min<long>(frames, size - s.fill));
        for (int c = 0; c < s.channels; ++c) {
            // Sample i of channel c sits at interleaved[i * channels + c] and goes to plane c,
            // position fill + i.
            auto* plane = reinterpret_cast<float*>(s.frame->extended_data[c]) + s.fill;
            for (int i = 0; i < n; ++i)
                plane[i] = interleaved[static_cast<long>(i) * s.channels + c];
        }
        s.fill += n;
        interleaved += static_cast<long>(n) * s.channels;
        frames -= n;
        // A failed EncodeFrame has already set m_failed and m_failure.
        if (s.fill == size && !EncodeFrame(false))
            return false;
    }
    return true;
}

// Hands the waiting frames to the encoder (with last, the short final frame
// and then the end of the stream) and writes every packet it gives back.
bool CAacEncoder::EncodeFrame(bool last)
{
    State& s = *m_state;
    const AvLibrary& av = s.av;
    int r = 0;
    if (s.fill > 0) {
        // A short final frame announces its true length; nb_samples is restored afterwards so a
        // later full frame is not cut short.
        s.frame->nb_samples = s.fill;
        // pts counts the frames sent so far: the second frame of 1024 gets pts 1024.
        s.frame->pts = s.pts;
        s.pts += s.fill;
        s.fill = 0;
        r = av.avcodec_send_frame(s.codec, s.frame);
        s.frame->nb_samples = s.codec->frame_size;
    }
    // A null frame tells the encoder the stream has ended, so the loop below drains everything it
    // still holds.
    if (r >= 0 && last)
        r = av.avcodec_send_frame(s.codec, nullptr);
    while (r >= 0) {
        r = av.avcodec_receive_packet(s.codec, s.packet);
        // EAGAIN means the encoder wants more input and EOF means it has been drained after the
        // end; both end this call successfully.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            break;
        // Packets come out in the codec's time base (1/rate) and are moved to the stream's.
        av.av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        r = av.av_write_frame(s.format, s.packet);
        av.av_packet_unref(s.packet);
    }
    // Reached only when sending, receiving or writing fails; r holds that code.
    m_failed = true;
    m_failure = "encoding failed: " + AvError(av, r);
    return false;
}

bool CAacEncoder::Close(std::string& error)
{
    if (!m_state) {
        error = "no AAC file open";
        return false;
    }
    const AvLibrary& av = m_state->av;
    // After a failure the flush and trailer are skipped, but the file is still closed below.
    bool ok = !m_failed && EncodeFrame(true);
    if (ok) {
        const int r = av.av_write_trailer(m_state->format);
        if (r < 0) {
            ok = false;
            m_failure = "cannot complete the file: " + AvError(av, r);
        }
    }
    // The file is closed whatever happened; its error is recorded only when nothing failed before,
    // so the first reason is the one kept.
    if (m_state->format->pb) {
        const int r = av.avio_closep(&m_state->format->pb);
        if (r < 0 && ok) {
            ok = false;
            m_failure = "cannot complete the file: " + AvError(av, r);
        }
    }
    m_state.reset();
    // Falls back to a generic reason when no message was recorded.
    if (!ok)
        error = m_failure.empty() ? "encoding failed" : m_failure;
    return ok;
}

} // namespace lw
