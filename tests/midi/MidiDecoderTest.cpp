/*
 * Checks that CMidiByteDecoder turns raw MIDI bytes into 32-bit words, keeping running status,
 * filtering by channel and skipping system and real-time bytes. Every table case is decoded twice,
 * once whole and once one byte per call, and both must give the same words. A second test caps the
 * output at a maximum and then checks that the decoder is still in step for the next delivery.
 */
#include "midi/CMidiDecoder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lw;

namespace {

// A channels value of 0 passes every channel. A value from 1 to 16 keeps only that channel, so 1
// keeps status 0x90 and 16 keeps 0x9F.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned channels;
    std::vector<uint32_t> words;
};

// In each expected word the low three bytes are the status, the first data byte and the second
// data byte, with zero where a message has only one data byte. For example, {0x90, 60, 100} gives
// 0x20903C64, because 60 is 0x3C and 100 is 0x64. Pitch bend keeps the wire order: {0xE0, 0x00,
// 0x40} gives 0x20E00040.
const DecodeCase kCases[] = {
    {"note on and off", {0x90, 60, 100, 0x80, 60, 0}, 0, {0x20903C64, 0x20803C00}},
    {"velocity 0 stays a note on (the engine releases the key)", {0x91, 64, 0}, 0, {0x20914000}},
    {"running status", {0x90, 60, 100, 62, 90, 64, 0}, 0, {0x20903C64, 0x20903E5A, 0x20904000}},
    {"controller and running status", {0xB2, 7, 127, 10, 64}, 0, {0x20B2077F, 0x20B20A40}},
    {"pitch bend, least significant byte first", {0xE0, 0x00, 0x40, 0xE0, 0x7F, 0x7F}, 0, {0x20E00040, 0x20E07F7F}},
    {"program change and channel pressure carry one byte", {0xC3, 5, 6, 0xD3, 100}, 0, {0x20C30500, 0x20C30600, 0x20D36400}},
    {"filter 1 keeps channel 1 only", {0x90, 60, 100, 0x91, 60, 100, 0x9F, 60, 100}, 1, {0x20903C64}},
    {"filter 16 keeps channel 16 only", {0x90, 60, 100, 0x9F, 60, 100, 0xBF, 1, 2}, 16, {0x209F3C64, 0x20BF0102}},
    {"filter 10 keeps the drums", {0x99, 36, 90, 0x98, 36, 90}, 10, {0x2099245A}},
    {"system exclusive is skipped and ends running status", {0x90, 60, 100, 0xF0, 0x7E, 0x01, 0x02, 0xF7, 61, 100, 0x90, 62, 1},
        0, {0x20903C64, 0x20903E01}},
    {"song position ends running status, its data is skipped", {0x90, 60, 100, 0xF2, 1, 2, 3, 4}, 0, {0x20903C64}},
    {"real time inside a message changes nothing", {0x90, 0xF8, 60, 0xFE, 100, 0xFA, 61, 0xFF, 1}, 0, {0x20903C64, 0x20903D01}},
    {"a message cut short by a status byte is dropped", {0x90, 60, 0xB0, 1, 0xE0, 0x90, 62, 5}, 0, {0x20903E05}},
    {"data bytes without a status are dropped", {60, 100, 0x40, 0x80, 60, 0}, 0, {0x20803C00}},
    {"a stream that ends inside a message gives nothing for it", {0x90, 60, 100, 0x90, 61}, 0, {0x20903C64}},
    {"polyphonic pressure passes (the engine ignores it)", {0xA0, 60, 10}, 0, {0x20A03C0A}},
};

// Shrinks the buffer to the count the decoder returns, so the result holds exactly the words
// produced.
std::vector<uint32_t> Decode(CMidiByteDecoder& d, const std::vector<uint8_t>& bytes, unsigned channels, int maximum = 64)
{
    std::vector<uint32_t> words(64);
    words.resize(static_cast<size_t>(d.Decode(bytes.data(), bytes.size(), channels, words.data(), maximum)));
    return words;
}

} // namespace

TEST(MidiDecoder, BytesBecomeChannelVoiceWordsWholeOrCutAnywhere)
{
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CMidiByteDecoder whole;
        EXPECT_EQ(Decode(whole, c.bytes, c.channels), c.words);
        // One byte per delivery: the decoder keeps its place between them.
        CMidiByteDecoder split;
        std::vector<uint32_t> words;
        // A single byte gives zero words or one word, so the concatenation must match the whole
        // decode only if the decoder carries its partial message and running status across calls.
        for (uint8_t b : c.bytes)
            for (uint32_t w : Decode(split, {b}, c.channels))
                words.push_back(w);
        EXPECT_EQ(words, c.words);
    }
}

TEST(MidiDecoder, AtMostTheMaximumAndTheStreamStaysInStep)
{
    // One status byte followed by 1500 note pairs, all sent under running status.
    std::vector<uint8_t> bytes{0x90};
    for (int i = 0; i < 1500; ++i) {
        bytes.push_back(static_cast<uint8_t>(i % 128));
        bytes.push_back(100);
    }
    CMidiByteDecoder d;
    std::vector<uint32_t> words(1000);
    // Word 999 is the thousandth note, whose key is 999 % 128 = 103, so the cap falls exactly on a
    // whole message.
    EXPECT_EQ(d.Decode(bytes.data(), bytes.size(), 0, words.data(), 1000), 1000);
    EXPECT_EQ(words[999], MidiWord(0x90, 999 % 128, 100));
    // The words past the maximum were read, not left half-way: running
    // status still holds for the next delivery.
    EXPECT_EQ(Decode(d, {60, 1}, 0), std::vector<uint32_t>{MidiWord(0x90, 60, 1)});
}
