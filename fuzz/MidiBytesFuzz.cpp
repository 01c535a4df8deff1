// The MIDI input's byte decoder on any bytes: the first byte picks the
// channel filter, the second how the rest is cut into deliveries. Every word
// is a MIDI 1.0 channel-voice word on a channel the filter keeps; the words
// do not depend on where the stream was cut; the filter only removes words;
// a smaller maximum gives the first words of the same list.

#include "midi/CMidiDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint32_t> DecodeInPieces(const uint8_t* data, size_t size, unsigned channels, unsigned cut)
{
    lw::CMidiByteDecoder decoder;
    std::vector<uint32_t> words(size + 1);
    int n = 0;
    size_t pos = 0;
    while (pos < size) {
        const size_t piece = cut == 0 ? size - pos : std::min<size_t>(size - pos, 1 + (pos * 7 + cut) % (cut + 1));
        n += decoder.Decode(data + pos, piece, channels, words.data() + n, static_cast<int>(words.size()) - n);
        pos += piece;
    }
    words.resize(static_cast<size_t>(n));
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned channels = data[0] % 17;
    const unsigned cut = data[1];
    data += 2;
    size -= 2;

    const std::vector<uint32_t> whole = DecodeInPieces(data, size, channels, 0);
    for (uint32_t w : whole) {
        const uint8_t status = lw::MidiWordStatus(w);
        const bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
        if ((w >> 24) != 0x20 || status < 0x80 || status >= 0xF0 || lw::MidiWordData1(w) >= 0x80
            || lw::MidiWordData2(w) >= 0x80 || (oneByte && lw::MidiWordData2(w) != 0) || !lw::MidiWordPasses(w, channels))
            std::abort();
    }
    if (DecodeInPieces(data, size, channels, cut) != whole)
        std::abort();

    std::vector<uint32_t> kept;
    for (uint32_t w : DecodeInPieces(data, size, 0, 0))
        if (lw::MidiWordPasses(w, channels))
            kept.push_back(w);
    if (kept != whole)
        std::abort();

    lw::CMidiByteDecoder decoder;
    uint32_t first[3];
    const int n = decoder.Decode(data, size, channels, first, 3);
    if (n != static_cast<int>(std::min<size_t>(3, whole.size())) || !std::equal(first, first + n, whole.begin()))
        std::abort();
    return 0;
}
