/*
 * Fills a bank's rows in one of four ways: parsing a file's bytes, copying rows from memory,
 * adopting a shared buffer, or sharing another bank's buffer. Every entry calls Clear first, so a
 * failed load leaves an empty bank with its play position and m_user at zero.
 */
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

bool CBank::FileShape(const uint8_t* header, size_t fileSize, int& nf, int& nt)
{
    if (!header || fileSize < 4)
        return false;
    // Little-endian on every host, whatever the machine's byte order.
    nt = static_cast<int16_t>(static_cast<uint16_t>(header[0] | (header[1] << 8)));
    nf = static_cast<int16_t>(static_cast<uint16_t>(header[2] | (header[3] << 8)));
    return nt > 0 && nf > 0 && fileSize == 4 + 2 * static_cast<size_t>(nt) * static_cast<size_t>(nf);
}

bool CBank::Init(const uint8_t* data, size_t size)
{
    Clear();
    int nf = 0, nt = 0;
    if (!FileShape(data, size, nf, nt))
        return false;
    const size_t count = static_cast<size_t>(nt) * static_cast<size_t>(nf);
    auto rows = std::make_unique_for_overwrite<int16_t[]>(count);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(rows.get(), data + 4, 2 * count); // the file's own order: one copy
    else
        for (size_t i = 0; i < count; ++i)
            rows[i] = static_cast<int16_t>(static_cast<uint16_t>(data[4 + 2 * i] | (data[5 + 2 * i] << 8)));
    // The unique buffer becomes the bank's shared one here, with no second copy.
    return Adopt(std::move(rows), nf, nt);
}

bool CBank::Adopt(std::shared_ptr<const int16_t[]> rows, int nf, int nt)
{
    Clear();
    if (!rows || nf <= 0 || nt <= 0)
        return false;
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
    // Both banks now own the same rows; Clear has set this bank's m_t back to 0.
    m_filterbank = other.m_filterbank;
    m_nf = other.m_nf;
    m_nt = other.m_nt;
}

} // namespace lw
