#pragma once
// libjack, opened the first time a MIDI or audio client of ours is asked
// for, never linked: the plug-in and the renderer need no JACK, and a
// process that links libjack (a host that loads our plug-in among others)
// carries it and its threads' set-up for nothing. Only sys/midi and
// sys/audio include this header; it keeps JACK's headers from the rest.
//
// The table holds each function our clients call, typed from JACK's own
// headers, so a changed signature fails the build. The soname is the one
// every JACK (jackd2, PipeWire's JACK) has had: libjack.so.0.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <string>

#define LW_JACK_FUNCTIONS(X)                                                                                           \
    X(jack_client_open) X(jack_client_close) X(jack_activate) X(jack_deactivate) X(jack_set_process_callback)          \
    X(jack_set_port_registration_callback) X(jack_set_port_rename_callback) X(jack_on_shutdown)                        \
    X(jack_set_error_function) X(jack_set_info_function) X(jack_port_register) X(jack_port_name)                       \
    X(jack_port_short_name) X(jack_port_flags) X(jack_port_by_name) X(jack_port_is_mine) X(jack_port_name_size)        \
    X(jack_port_get_aliases) X(jack_port_get_all_connections) X(jack_port_connected_to) X(jack_get_ports) X(jack_free) \
    X(jack_connect) X(jack_disconnect) X(jack_port_get_buffer) X(jack_last_frame_time) X(jack_get_time)                \
    X(jack_frames_to_time) X(jack_midi_get_event_count) X(jack_midi_event_get)

namespace lw {

struct JackLibrary {
#define LW_JACK_SLOT(name) decltype(&::name) name = nullptr;
    LW_JACK_FUNCTIONS(LW_JACK_SLOT)
#undef LW_JACK_SLOT
};

// [any thread] libjack, opened on the first call; null when it cannot be,
// with the loader's one-line reason in error on every call.
const JackLibrary* LoadJackLibrary(std::string& error);

// [main thread] A client of the server that runs (none is started for us),
// or null with one line in error: "no JACK server runs", "JACK is not
// installed (libjack.so.0: ...)". JACK's own account of a failed attempt
// (five lines on stderr when no server runs) is kept quiet; its messages go
// to its default printer again afterwards. jack is set to the table.
jack_client_t* OpenJackClient(const std::string& name, const JackLibrary*& jack, std::string& error);

} // namespace lw
