#pragma once
// libasound, opened the first time a MIDI client of ours goes on the ALSA
// sequencer, never linked: the plug-in and the renderer open no MIDI of
// their own, and a host need not carry the library for them. The table
// holds each function the sequencer client calls, typed from ALSA's own
// headers, so a changed signature fails the build. The soname is the one
// alsa-lib 1.x has always had: libasound.so.2.
//
// Only AlsaMidi.cpp includes this header.

#include <alsa/asoundlib.h>

#include <string>

#define LW_ALSA_FUNCTIONS(X)                                                                                           \
    X(snd_strerror) X(snd_seq_open) X(snd_seq_close) X(snd_seq_set_client_name) X(snd_seq_client_id)                   \
    X(snd_seq_create_simple_port) X(snd_seq_connect_from) X(snd_seq_disconnect_from)                                   \
    X(snd_seq_poll_descriptors_count) X(snd_seq_poll_descriptors) X(snd_seq_event_input) X(snd_midi_event_new)          \
    X(snd_midi_event_free) X(snd_midi_event_no_status) X(snd_midi_event_decode) X(snd_seq_client_info_sizeof)          \
    X(snd_seq_client_info_set_client) X(snd_seq_client_info_get_client) X(snd_seq_client_info_get_name)                \
    X(snd_seq_query_next_client) X(snd_seq_port_info_sizeof) X(snd_seq_port_info_set_client)                           \
    X(snd_seq_port_info_set_port) X(snd_seq_port_info_get_port) X(snd_seq_port_info_get_name)                          \
    X(snd_seq_port_info_get_capability) X(snd_seq_port_info_get_type) X(snd_seq_query_next_port)

namespace lw {

struct AlsaLibrary {
#define LW_ALSA_SLOT(name) decltype(&::name) name = nullptr;
    LW_ALSA_FUNCTIONS(LW_ALSA_SLOT)
#undef LW_ALSA_SLOT
};

// [any thread] libasound, opened on the first call; null when it cannot be,
// with the loader's one-line reason in error on every call.
const AlsaLibrary* LoadAlsaLibrary(std::string& error);

} // namespace lw
