// The renderer's Standard MIDI File reader: times through the tempo map,
// running status, and refusal of broken files.

#include "tools/render/MidiFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using lw::render::MidiFile;
using lw::render::MidiFileEvent;
using Bytes = std::vector<uint8_t>;

namespace {

// Each int is cut to its low byte, so characters and computed values can share one list.
void Append(Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back(static_cast<uint8_t>(v));
}

// Writes v big-endian, the order of every size field in a Standard MIDI File: 6 becomes 00 00 00
// 06.
void Be32(Bytes& b, uint32_t v) { Append(b, {int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }

// Tag, length 6, then format, track count and division as 16-bit big-endian fields; division's
// high byte is masked because SMPTE divisions such as 0xE728 are passed as positive ints.
Bytes Header(int format, int tracks, int division)
{
    Bytes b = {'M', 'T', 'h', 'd'};
    Be32(b, 6);
    Append(b, {format >> 8, format & 0xFF, tracks >> 8, tracks & 0xFF, division >> 8 & 0xFF, division & 0xFF});
    return b;
}

// The chunk length comes from events.size(), so built tracks are always consistent; the broken
// cases write wrong lengths by hand.
void Track(Bytes& file, const Bytes& events)
{
    Append(file, {'M', 'T', 'r', 'k'});
    Be32(file, static_cast<uint32_t>(events.size()));
    file.insert(file.end(), events.begin(), events.end());
}

Bytes TrackChunk(const Bytes& events)
{
    Bytes b;
    Track(b, events);
    return b;
}

// A Set Tempo meta event of three bytes of microseconds per quarter note: 500000 is 120 bpm,
// 1000000 is 60 bpm.
Bytes Tempo(int microseconds) { return {0xFF, 0x51, 3, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8 & 0xFF), uint8_t(microseconds & 0xFF)}; }

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Delta 0 then the End of Track meta event, which closes every track built here.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// 120 bpm, then 60 bpm from tick 960 (a delta of 0x87 0x40).
Bytes TempoTrack() { return Bytes{0x00} + Tempo(500000) + Bytes{0x87, 0x40} + Tempo(1000000) + kEnd; }

// Format 1 at 480 ticks per quarter: the tempo map, then the notes.
Bytes TwoTrackSong()
{
    // At 480 ticks per quarter and 120 bpm, tick 480 is 0.5 s and tick 960 is 1.0 s; after the
    // tempo change there, each 480 ticks take 1 s, so tick 1440 is 2.0 s and tick 1680 is 2.5 s.
    Bytes file = Header(1, 2, 480);
    Track(file, TempoTrack());
    Bytes notes = {
        0x83, 0x60, 0x90, 60, 100, // tick 480: note on
        0x83, 0x60, 60, 0,         // tick 960, running status: velocity 0 kept as a note on
        0x00, 0xA0, 60, 30,        // key pressure: read past
        0x00, 0xFF, 0x01, 0x02, 'h', 'i', // text meta: read past, ends running status
        0x83, 0x60, 0xB0, 7, 100,  // tick 1440: controller
        0x00, 0xF0, 0x02, 0x7E, 0xF7, // system exclusive: read past
        0x00, 0xC0, 5,             // program change: one data byte
        0x81, 0x70, 0xE0, 0, 64,   // tick 1680: pitch bend
        0x00, 0x80, 60, 64,        // note off
    };
    Track(file, notes + kEnd);
    return file;
}

} // namespace

TEST(MidiFile, TimesFollowTheTempoMapAndRunningStatus)
{
    const Bytes file = TwoTrackSong();
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.Parse(file.data(), file.size(), error)) << error;
    EXPECT_EQ(midi.Format(), 1);
    EXPECT_EQ(midi.TrackCount(), 2);
    const struct {
        double seconds;
        uint8_t status, data1, data2;
    } expected[] = {
        {0.5, 0x90, 60, 100},
        {1.0, 0x90, 60, 0},
        {2.0, 0xB0, 7, 100},
        {2.0, 0xC0, 5, 0},
        {2.5, 0xE0, 0, 64},
        {2.5, 0x80, 60, 64},
    };
    // Tempo, key pressure, text and system exclusive events produce no entries, so six remain; the
    // program change's data2 is expected as 0 because it carries one data byte.
    ASSERT_EQ(midi.Events().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const MidiFileEvent& e = midi.Events()[i];
        EXPECT_DOUBLE_EQ(e.seconds, expected[i].seconds) << i;
        EXPECT_EQ(e.status, expected[i].status) << i;
        EXPECT_EQ(e.data1, expected[i].data1) << i;
        EXPECT_EQ(e.data2, expected[i].data2) << i;
    }
    // SampleTime turns seconds into a frame index at a rate: 2.5 × 44100 = 110250; the third case
    // checks that 1/3 s, not exact in binary, still lands on 14700.
    EXPECT_EQ(MidiFile::SampleTime(2.5, 44100), 110250u);
    EXPECT_EQ(MidiFile::SampleTime(0.5, 48000), 24000u);
    EXPECT_EQ(MidiFile::SampleTime(1.0 / 3, 44100), 14700u);
}

TEST(MidiFile, SmpteTimeAndMergedTracks)
{
    // 25 frames of 40 ticks: 1000 ticks per second, tempo changes ignored.
    Bytes file = Header(1, 2, 0xE728);
    // At 1000 ticks per second the delta of 500 is 0.5 s whatever the tempo event says; the second
    // track's note-off at tick 1000 comes out at 1.0 s.
    Track(file, Bytes{0x00} + Tempo(250000) + Bytes{0x83, 0x74, 0x91, 40, 1} + kEnd); // tick 500
    Track(file, Bytes{0x83, 0x74, 0x92, 41, 2, 0x83, 0x74, 0x82, 41, 0} + kEnd);      // ticks 500, 1000
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.Parse(file.data(), file.size(), error)) << error;
    ASSERT_EQ(midi.Events().size(), 3u);
    EXPECT_DOUBLE_EQ(midi.Events()[0].seconds, 0.5);
    EXPECT_EQ(midi.Events()[0].status, 0x91); // equal times: the earlier track first
    EXPECT_EQ(midi.Events()[1].status, 0x92);
    EXPECT_DOUBLE_EQ(midi.Events()[2].seconds, 1.0);

    // Format 0 with no tempo: 120 beats per minute.
    Bytes single = Header(0, 1, 96);
    // A delta of 96 ticks is one quarter note at 96 per quarter, 0.5 s at the default tempo;
    // reusing midi also checks that the second Parse leaves one event, not four.
    Track(single, Bytes{0x60, 0x90, 60, 90} + kEnd);
    ASSERT_TRUE(midi.Parse(single.data(), single.size(), error)) << error;
    ASSERT_EQ(midi.Events().size(), 1u);
    EXPECT_DOUBLE_EQ(midi.Events()[0].seconds, 0.5);
}

TEST(MidiFile, BrokenFilesAreRefused)
{
    const Bytes good = TwoTrackSong();
    // Wraps events in a format 0 file with a correct track length, so only the events themselves
    // are broken.
    auto withTrack = [](const Bytes& events) { return Header(0, 1, 480) + TrackChunk(events); };
    const Bytes firstTrackOnly = Header(1, 2, 480) + TrackChunk(TempoTrack());
    Bytes lying = Header(0, 1, 480);
    // The track chunk claims 0x1000 bytes but only three follow.
    Append(lying, {'M', 'T', 'r', 'k', 0, 0, 0x10, 0, 0x00, 0x90, 60});
    {
        // The builders make sound files; each case below breaks one thing.
        MidiFile midi;
        std::string error;
        // Both files must parse, so a refusal below comes from the one thing its case breaks, not
        // from the builders.
        const Bytes plain = withTrack(Bytes{0x00, 0x90, 60, 1} + kEnd);
        EXPECT_TRUE(midi.Parse(plain.data(), plain.size(), error)) << error;
        const Bytes one = Header(1, 1, 480) + TrackChunk(TempoTrack());
        EXPECT_TRUE(midi.Parse(one.data(), one.size(), error)) << error;
    }
    Bytes badHeaderLength = Header(0, 1, 480);
    // Byte 7 is the low byte of the header length, which becomes 2 instead of 6.
    badHeaderLength[7] = 2;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
        {"truncated header", Bytes(good.begin(), good.begin() + 10)},
        {"header length below 6", badHeaderLength},
        {"format 2", Header(2, 1, 480) + TrackChunk(kEnd)},
        {"format 0 with two tracks", Header(0, 2, 480)},
        {"division 0", Header(0, 1, 0) + TrackChunk(kEnd)},
        {"bad SMPTE rate", Header(0, 1, 0xE928) + TrackChunk(kEnd)},
        {"track cut off", Bytes(good.begin(), good.end() - 5)},
        {"track length beyond the file", lying},
        {"a track missing", firstTrackOnly},
        {"delta of five bytes", withTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})},
        {"data byte without status", withTrack({0x00, 60, 100})},
        {"message cut by a status", withTrack({0x00, 0x90, 60, 0x80, 60, 0})},
        {"message cut by the track end", withTrack({0x00, 0x90, 60})},
        {"meta longer than the track", withTrack({0x00, 0xFF, 0x01, 0x20, 'x'})},
        {"system exclusive longer than the track", withTrack({0x00, 0xF0, 0x20, 0x01})},
        {"tempo of 0", withTrack({0x00, 0xFF, 0x51, 3, 0, 0, 0})},
        {"tempo of the wrong length", withTrack({0x00, 0xFF, 0x51, 2, 1, 0})},
        {"system common message", withTrack({0x00, 0xF2, 0, 0})},
    };
    // A refused file must leave an error message and no events, not even those read before the
    // fault.
    for (const auto& c : cases) {
        MidiFile midi;
        std::string error;
        EXPECT_FALSE(midi.Parse(c.file.data(), c.file.size(), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(midi.Events().empty()) << c.what;
    }
}
