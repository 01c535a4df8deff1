#include "dsp/voices/CBank.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lw {

void CBank::Clear()
{
    m_filterbank.reset();
    m_nf = 0;
    m_nt = 0;
    m_t = 0;
    m_user = 0;
}

bool CBank::Init(const uint8_t* data, size_t size)
{
    Clear();
    if (!data || size < 4)
        return false;
    // Little-endian on every host, whatever the machine's byte order.
    auto word = [data](size_t i) {
        return static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    };
    const int nt = word(0);
    const int nf = word(1);
    if (nt <= 0 || nf <= 0)
        return false;
    const size_t count = static_cast<size_t>(nt) * static_cast<size_t>(nf);
    if (size != 4 + 2 * count)
        return false;
    auto rows = std::make_unique_for_overwrite<int16_t[]>(count);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(rows.get(), data + 4, 2 * count); // the file's own order: one copy
    else
        for (size_t i = 0; i < count; ++i)
            rows[i] = word(2 + i);
    m_filterbank = std::move(rows);
    m_nt = nt;
    m_nf = nf;
    return true;
}

bool CBank::Init(const int16_t* rows, int nf, int nt)
{
    Clear();
    if (!rows || nf <= 0 || nt <= 0)
        return false;
    const size_t count = static_cast<size_t>(nt) * static_cast<size_t>(nf);
    auto copy = std::make_unique_for_overwrite<int16_t[]>(count);
    std::copy(rows, rows + count, copy.get());
    m_filterbank = std::move(copy);
    m_nt = nt;
    m_nf = nf;
    return true;
}

void CBank::Share(const CBank& other)
{
    Clear();
    m_filterbank = other.m_filterbank;
    m_nf = other.m_nf;
    m_nt = other.m_nt;
}

} // namespace lw
