#pragma once
// A Standard MIDI File (formats 0 and 1) read into the channel messages the
// unit takes from a host: note off, note on (velocity 0 kept as it is, the
// receiver treats it as a note off), controller, program change and pitch
// bend, each at its time in seconds through the file's tempo map. Other
// messages (key and channel pressure, system exclusive, meta events other
// than tempo) are read past.
//
// Anything malformed (a truncated chunk, a broken length, a data byte where
// a status is needed, a track missing) refuses the whole file: a half-read
// performance would play wrong notes without saying so.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lw::render {

struct MidiFileEvent {
    double seconds;
    uint8_t status; // with the channel in the low four bits
    uint8_t data1;
    uint8_t data2;  // 0 for program change
};

class MidiFile {
public:
    // False with a one-line reason in error; the events are then empty.
    bool Parse(const uint8_t* data, size_t size, std::string& error);
    bool Read(const std::string& path, std::string& error);

    // In time order; at equal times in track order, then file order.
    const std::vector<MidiFileEvent>& Events() const { return m_events; }
    int Format() const { return m_format; }
    int TrackCount() const { return m_tracks; }

    // The host sample at which an event falls.
    static uint64_t SampleTime(double seconds, double sampleRate);

private:
    std::vector<MidiFileEvent> m_events;
    int m_format = 0;
    int m_tracks = 0;
};

} // namespace lw::render
