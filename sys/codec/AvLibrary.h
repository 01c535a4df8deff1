#pragma once
// FFmpeg, opened the first time a compressed file (M4A, AAC, ALAC, ...) is
// read or an M4A written, never linked: its libraries bring a hundred more
// (the X server's, cairo's, pango's ...) into every process that links them,
// a plug-in's host among them, for a feature most sessions never touch.
//
// The table holds each function this folder calls, typed from FFmpeg's own
// headers, so a release that changes a signature fails the build; the
// headers still give the types, fields and constants. The sonames are the
// ones of the headers built against (libavformat.so.59 with FFmpeg 5.1).
//
// Only sys/codec includes this header.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <string>

#define LW_AVUTIL_FUNCTIONS(X)                                                                                        \
    X(av_strerror) X(av_log_set_level) X(av_sample_fmt_is_planar) X(av_get_packed_sample_fmt) X(av_rescale_q)         \
    X(av_rescale) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_frame_get_buffer) X(av_frame_make_writable) \
    X(av_channel_layout_default) X(av_channel_layout_copy) X(av_opt_set)
#define LW_AVCODEC_FUNCTIONS(X)                                                                                        \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_packet_rescale_ts) X(avcodec_alloc_context3)          \
    X(avcodec_free_context) X(avcodec_parameters_to_context) X(avcodec_parameters_from_context) X(avcodec_open2)       \
    X(avcodec_find_encoder_by_name) X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_send_frame)              \
    X(avcodec_receive_packet) X(avcodec_flush_buffers)
#define LW_AVFORMAT_FUNCTIONS(X)                                                                                       \
    X(avformat_open_input) X(avformat_find_stream_info) X(av_find_best_stream) X(av_read_frame) X(av_seek_frame)       \
    X(avformat_close_input) X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_free_context)          \
    X(avformat_write_header) X(av_write_frame) X(av_write_trailer) X(avio_open) X(avio_closep)

namespace lw {

struct AvLibrary {
#define LW_AV_SLOT(name) decltype(&::name) name = nullptr;
    LW_AVUTIL_FUNCTIONS(LW_AV_SLOT)
    LW_AVCODEC_FUNCTIONS(LW_AV_SLOT)
    LW_AVFORMAT_FUNCTIONS(LW_AV_SLOT)
#undef LW_AV_SLOT
};

// [any thread] FFmpeg's libraries, opened on the first call; null when they
// cannot be, with the loader's one-line reason in error on every call
// ("libavcodec.so.59: cannot open shared object file: ...").
const AvLibrary* LoadAvLibrary(std::string& error);

} // namespace lw
