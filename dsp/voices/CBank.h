#pragma once
// One robot bank: the carrier loops of one note, one row per analysis band of
// the bank vocoder, int16 samples at 11025 Hz (int16 keeps 128 banks small).
// All rows share one play position, so the bands of a note stay in phase.
//
// File form, little-endian: int16 samples per row, int16 number of rows,
// then the rows one after the other. Data that does not have exactly this
// form (too short, too long, a count of zero or below) leaves the bank empty;
// an empty bank, or a row the bank does not have, plays silence.
//
// Loaded once at start-up (Init allocates); the render thread only reads the
// rows and moves m_t. The rows never change once loaded, so the units of one
// host share them (Share) and keep only their own play position.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lw {

class CBank {
public:
    CBank() = default;
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;

    // Parses a bank file; null or empty data gives an empty bank. Returns
    // whether the bank now has rows.
    bool Init(const uint8_t* data, size_t size);
    // The shape a bank file declares in its first 4 bytes, when it is one a
    // file of fileSize bytes can hold exactly; false for anything Init(data,
    // size) would leave empty. Lets a loader read the rows into memory of
    // their own before the bank takes them (Adopt).
    static bool FileShape(const uint8_t* header, size_t fileSize, int& nf, int& nt);
    // Takes rows read elsewhere (nf rows of nt samples, row-major) without a
    // copy; counts of zero or below, or no rows, give an empty bank.
    bool Adopt(std::shared_ptr<const int16_t[]> rows, int nf, int nt);
    // Rows from samples already in memory (nf rows of nt samples, row-major);
    // counts of zero or below give an empty bank.
    bool Init(const int16_t* rows, int nf, int nt);
    // The rows of `other`, without a copy; the play position starts afresh.
    void Share(const CBank& other);

    bool Empty() const { return m_nf <= 0 || m_nt <= 0 || !m_filterbank; }
    // Row w, or null when the bank has no such row.
    const int16_t* Row(int w) const
    {
        return w >= 0 && w < m_nf && m_nt > 0 && m_filterbank ? m_filterbank.get() + static_cast<size_t>(w) * m_nt
                                                              : nullptr;
    }

    int32_t m_nf = 0;                         // number of rows
    int32_t m_nt = 0;                         // samples per row
    std::shared_ptr<const int16_t[]> m_filterbank; // m_nf x m_nt samples, row-major
    int32_t m_t = 0;                          // play position, shared by all rows
    int32_t m_user = 0;                       // cleared on load

private:
    void Clear();
};

} // namespace lw
