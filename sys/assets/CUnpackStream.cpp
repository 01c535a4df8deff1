#include "sys/assets/CUnpackStream.h"

#include "sys/assets/CPacker.h"
#include "sys/assets/PackerScheme.h"

#include <algorithm>

namespace lw {

using packer::Magic;

CUnpackStream::CUnpackStream(std::span<const uint8_t> stored, std::shared_ptr<const void> keepAlive)
    : m_body(stored), m_keepAlive(std::move(keepAlive))
{
    const auto header = CPacker::Header(stored, CPacker::kHeaderSize);
    const Magic mode = header ? packer::MagicOf(*header) : Magic::None;
    m_mode = static_cast<int>(mode);
    if (mode == Magic::None)
        return;
    m_state = (uint32_t{stored[8]} << 24) | (uint32_t{stored[9]} << 16) | (uint32_t{stored[10]} << 8) | stored[11];
    m_body = stored.subspan(CPacker::kHeaderSize);
}

bool CUnpackStream::Read(std::span<uint8_t> out)
{
    const size_t n = out.size();
    if (n > Remaining())
        return false;
    const uint8_t* in = m_body.data() + m_at;
    switch (static_cast<Magic>(m_mode)) {
    case Magic::X:
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i] ^ packer::kXorX;
        break;
    case Magic::G: {
        // The state lives in a register for the whole run: the generator's
        // chain of steps, not memory, is what this loop waits on.
        uint32_t state = m_state;
        uint8_t* o = out.data();
        for (size_t i = 0; i < n; ++i) {
            state = packer::Advance(state);
            o[i] = static_cast<uint8_t>(static_cast<uint8_t>(in[i] - static_cast<uint8_t>(state)) ^ packer::kXorG);
        }
        m_state = state;
        break;
    }
    default:
        std::copy(in, in + n, out.begin());
        break;
    }
    m_at += n;
    return true;
}

bool CUnpackStream::Skip(size_t n)
{
    if (n > Remaining())
        return false;
    if (static_cast<Magic>(m_mode) == Magic::G) {
        uint32_t state = m_state;
        for (size_t i = 0; i < n; ++i)
            state = packer::Advance(state);
        m_state = state;
    }
    m_at += n;
    return true;
}

} // namespace lw
