#include "tools/render/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace lw::render {

namespace {

struct TickEvent {
    uint64_t tick;
    uint8_t status, data1, data2;
};

struct Tempo {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

class TrackReader {
public:
    TrackReader(const uint8_t* data, size_t size, int index)
        : m_p(data)
        , m_end(data + size)
        , m_index(index)
    {
    }

    bool Read(std::vector<TickEvent>& events, std::vector<Tempo>& tempi, std::string& error)
    {
        uint64_t tick = 0;
        uint8_t running = 0;
        while (m_p < m_end) {
            uint32_t delta = 0;
            if (!Vlq(delta, error))
                return false;
            tick += delta;
            if (m_p >= m_end)
                return Fail(error, "ends after a delta time");
            uint8_t status = *m_p;
            if (status >= 0x80) {
                ++m_p;
            } else if (running == 0) {
                return Fail(error, "has a data byte where a status byte is needed");
            } else {
                status = running; // running status: the byte is the first data byte
            }

            if (status == 0xFF) {
                running = 0;
                if (m_p >= m_end)
                    return Fail(error, "ends inside a meta event");
                const uint8_t type = *m_p++;
                uint32_t length = 0;
                if (!Vlq(length, error))
                    return false;
                if (length > static_cast<size_t>(m_end - m_p))
                    return Fail(error, "has a meta event longer than the track");
                if (type == 0x51) {
                    if (length != 3)
                        return Fail(error, "has a tempo event of the wrong length");
                    const uint32_t us = uint32_t{m_p[0]} << 16 | uint32_t{m_p[1]} << 8 | m_p[2];
                    if (us == 0)
                        return Fail(error, "has a tempo of 0");
                    tempi.push_back({tick, us});
                }
                m_p += length;
                if (type == 0x2F)
                    return true; // end of track; what follows is not part of it
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                uint32_t length = 0;
                if (!Vlq(length, error))
                    return false;
                if (length > static_cast<size_t>(m_end - m_p))
                    return Fail(error, "has a system exclusive message longer than the track");
                m_p += length;
            } else if (status >= 0xF0) {
                return Fail(error, "has a system message that files cannot hold");
            } else {
                running = status;
                const int kind = status >> 4;
                const int count = kind == 0xC || kind == 0xD ? 1 : 2;
                uint8_t data[2] = {0, 0};
                for (int i = 0; i < count; ++i) {
                    if (m_p >= m_end)
                        return Fail(error, "ends inside a channel message");
                    if (*m_p >= 0x80)
                        return Fail(error, "has a channel message cut short by a status byte");
                    data[i] = *m_p++;
                }
                if (kind == 0x8 || kind == 0x9 || kind == 0xB || kind == 0xC || kind == 0xE)
                    events.push_back({tick, status, data[0], data[1]});
            }
        }
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    int m_index;

    bool Fail(std::string& error, const char* what)
    {
        error = "track " + std::to_string(m_index + 1) + " " + what;
        return false;
    }

    bool Vlq(uint32_t& out, std::string& error)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (m_p >= m_end)
                return Fail(error, "ends inside a variable-length number");
            const uint8_t b = *m_p++;
            out = out << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return Fail(error, "has a variable-length number longer than four bytes");
    }
};

} // namespace

uint64_t MidiFile::SampleTime(double seconds, double sampleRate)
{
    return static_cast<uint64_t>(std::llround(std::max(0.0, seconds) * sampleRate));
}

bool MidiFile::Read(const std::string& path, std::string& error)
{
    m_events.clear();
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    std::string reason;
    if (!Parse(bytes.data(), bytes.size(), reason)) {
        error = "'" + path + "' is not a usable MIDI file: " + reason;
        return false;
    }
    return true;
}

bool MidiFile::Parse(const uint8_t* data, size_t size, std::string& error)
{
    m_events.clear();
    m_format = 0;
    m_tracks = 0;
    if (size < 14 || Be32(data) != 0x4D546864) { // "MThd"
        error = size < 4 || Be32(data) != 0x4D546864 ? "no MIDI file header" : "the header is truncated";
        return false;
    }
    const uint32_t headerLength = Be32(data + 4);
    if (headerLength < 6 || headerLength > size - 8) {
        error = "the header has a broken length";
        return false;
    }
    const int format = Be16(data + 8);
    const int tracks = Be16(data + 10);
    const uint16_t division = Be16(data + 12);
    if (format > 1) {
        error = "format " + std::to_string(format) + " is not supported (only 0 and 1)";
        return false;
    }
    if (tracks == 0 || (format == 0 && tracks != 1)) {
        error = "format " + std::to_string(format) + " with " + std::to_string(tracks) + " tracks";
        return false;
    }

    // Seconds per tick: fixed for SMPTE time, else from the tempo map.
    double smpteSecondsPerTick = 0.0;
    int ticksPerQuarter = 0;
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) {
            error = "the SMPTE time division is invalid";
            return false;
        }
        smpteSecondsPerTick = 1.0 / ((fps == 29 ? 29.97 : fps) * ticksPerFrame);
    } else {
        ticksPerQuarter = division;
        if (ticksPerQuarter == 0) {
            error = "the time division is 0";
            return false;
        }
    }

    struct Tagged {
        TickEvent e;
        int track;
        size_t order;
    };
    std::vector<Tagged> all;
    std::vector<Tempo> tempi;
    size_t pos = 8 + headerLength;
    int found = 0;
    while (found < tracks) {
        if (size - pos < 8) {
            error = "truncated: " + std::to_string(found) + " of " + std::to_string(tracks) + " tracks present";
            return false;
        }
        const uint32_t type = Be32(data + pos);
        const uint32_t length = Be32(data + pos + 4);
        pos += 8;
        if (length > size - pos) {
            error = type == 0x4D54726B ? "track " + std::to_string(found + 1) + " is truncated" : "a chunk is truncated";
            return false;
        }
        if (type == 0x4D54726B) { // "MTrk"; other chunk types are read past
            std::vector<TickEvent> events;
            TrackReader reader(data + pos, length, found);
            if (!reader.Read(events, tempi, error))
                return false;
            for (const TickEvent& e : events)
                all.push_back({e, found, all.size()});
            ++found;
        }
        pos += length;
    }

    std::stable_sort(all.begin(), all.end(), [](const Tagged& a, const Tagged& b) {
        if (a.e.tick != b.e.tick)
            return a.e.tick < b.e.tick;
        return a.track != b.track ? a.track < b.track : a.order < b.order;
    });
    std::stable_sort(tempi.begin(), tempi.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });

    // Walk the tempo map alongside the events: seconds accumulate per segment
    // of constant tempo (120 beats per minute until the first change).
    size_t nextTempo = 0;
    uint64_t segmentTick = 0;
    double segmentSeconds = 0.0;
    double secondsPerTick = smpteSecondsPerTick > 0 ? smpteSecondsPerTick : 500000e-6 / ticksPerQuarter;
    m_events.reserve(all.size());
    for (const Tagged& t : all) {
        while (smpteSecondsPerTick == 0 && nextTempo < tempi.size() && tempi[nextTempo].tick <= t.e.tick) {
            segmentSeconds += static_cast<double>(tempi[nextTempo].tick - segmentTick) * secondsPerTick;
            segmentTick = tempi[nextTempo].tick;
            secondsPerTick = tempi[nextTempo].microsecondsPerQuarter * 1e-6 / ticksPerQuarter;
            ++nextTempo;
        }
        const double seconds = segmentSeconds + static_cast<double>(t.e.tick - segmentTick) * secondsPerTick;
        m_events.push_back({seconds, t.e.status, t.e.data1, t.e.data2});
    }
    m_format = format;
    m_tracks = tracks;
    return true;
}

} // namespace lw::render
