#pragma once
// Incoming MIDI bytes into the words the unit's MIDI handling takes: one
// 32-bit Universal MIDI Packet word of message type 2 (MIDI 1.0 channel
// voice, group 0) per channel message, laid out as 0x2 0 status data1 data2
// from the most significant nibble down; a message with one data byte
// (program change, channel pressure) has 0 as its second.
//
// The bytes are a MIDI 1.0 stream, possibly cut anywhere: running status
// carries a channel message's status over to the data bytes that follow;
// system exclusive, song position and the other system common messages end
// running status and their data bytes are skipped; real-time bytes (clock,
// start, stop, active sensing) may stand anywhere, even inside a message, and
// are skipped without disturbing it; a message cut short by the next status
// byte is dropped; data bytes with no status before them are dropped. The
// decoder keeps its place between calls, so a message split over two
// deliveries comes out whole, and the words do not depend on where the
// stream was cut.
//
// Channel filter: 0 keeps every channel, 1 ... 16 keeps that channel only.

#include <cstddef>
#include <cstdint>

namespace lw {

constexpr uint32_t MidiWord(uint8_t status, uint8_t data1, uint8_t data2 = 0)
{
    return 0x20000000u | (static_cast<uint32_t>(status) << 16) | (static_cast<uint32_t>(data1) << 8) | data2;
}
constexpr uint8_t MidiWordStatus(uint32_t word) { return static_cast<uint8_t>(word >> 16); }
constexpr uint8_t MidiWordData1(uint32_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint8_t MidiWordData2(uint32_t word) { return static_cast<uint8_t>(word); }
// Whether a word passes the channel filter (0 all, 1 ... 16 one channel).
constexpr bool MidiWordPasses(uint32_t word, unsigned channels)
{
    return channels == 0 || ((word >> 16) & 0x0F) + 1 == channels;
}

class CMidiByteDecoder {
public:
    // One thread at a time (the MIDI thread). Decodes count bytes and writes
    // the words that pass the channel filter, at most maximum of them (the
    // rest of the stream is still read, so the next call starts in the right
    // place); returns the number written. No allocation.
    int Decode(const uint8_t* bytes, size_t count, unsigned channels, uint32_t* words, int maximum);
    // Forgets running status and any unfinished message.
    void Reset() { *this = CMidiByteDecoder(); }

private:
    uint8_t m_status = 0; // the channel message being received (running status), 0 for none
    uint8_t m_data1 = 0;
    int m_have = 0; // data bytes of the current message received so far
};

} // namespace lw
