/*
 * Copies a WAV resource's 16-bit samples into a vector once, and keeps a play range, a loop flag
 * and a gain for the render thread to read.
 */
#include "media/CSound.h"

namespace lw {

void CSound::Init(const uint8_t* data, size_t size, bool loop, bool skipHeader)
{
    Exit();
    if (!data)
        return;
    if (skipHeader) {
        if (size <= kHeaderBytes)
            size = 0;
        else {
            data += kHeaderBytes;
            size -= kHeaderBytes;
        }
    }
    // An odd last byte is half a sample and is left out.
    m_samples.resize(size / 2);
    for (size_t i = 0; i < m_samples.size(); ++i)
        m_samples[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    m_start = 0;
    m_end = Count();
    m_loop = loop;
    m_gain = 1.0f;
}

void CSound::Exit()
{
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_start = m_end = 0;
    m_loop = false;
    m_gain = 1.0f;
}

} // namespace lw
