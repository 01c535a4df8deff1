#include "midi/CMidiDecoder.h"

namespace lw {

namespace {

// Data bytes of a channel message by its status: program change and
// channel pressure carry one, the others two.
int DataBytes(uint8_t status)
{
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

int CMidiByteDecoder::Decode(const uint8_t* bytes, size_t count, unsigned channels, uint32_t* words, int maximum)
{
    if (!bytes)
        return 0;
    int written = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xF8)
            continue; // real time: between or inside messages, changes nothing
        if (b >= 0xF0) {
            // System exclusive and system common end running status; their
            // data bytes then find no status and are skipped.
            m_status = 0;
            m_have = 0;
            continue;
        }
        if (b >= 0x80) {
            m_status = b; // an unfinished message before it is dropped
            m_have = 0;
            continue;
        }
        if (m_status == 0)
            continue;
        if (m_have == 0 && DataBytes(m_status) == 2) {
            m_data1 = b;
            m_have = 1;
            continue;
        }
        const uint32_t word = m_have == 0 ? MidiWord(m_status, b) : MidiWord(m_status, m_data1, b);
        m_have = 0; // running status: the next data byte starts the next message
        if (words && written < maximum && MidiWordPasses(word, channels))
            words[written++] = word;
    }
    return written;
}

} // namespace lw
