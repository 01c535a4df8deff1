#pragma once
// A packed body read front to back, descrambled as it is read, so a reader can
// take each value straight into its own memory instead of unpacking the whole
// data set into a copy first: the robot banks come out of the stored bytes in
// one copy. Data that is not packed reads as it is.
//
// Mode G's generator runs strictly in order, so skipping in that mode still
// steps it over every skipped byte (without writing them); in the other modes
// a skip is free.
//
// One reader at a time: a stream is not shared between threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lw {

class CUnpackStream {
public:
    // The stored bytes must outlive the stream, or be held by keepAlive.
    explicit CUnpackStream(std::span<const uint8_t> stored, std::shared_ptr<const void> keepAlive = nullptr);

    size_t Remaining() const { return m_body.size() - m_at; }
    size_t Position() const { return m_at; }

    // The next out.size() bytes, descrambled; false, reading nothing, when
    // fewer remain.
    bool Read(std::span<uint8_t> out);
    // Passes n bytes over; false, moving nowhere, when fewer remain.
    bool Skip(size_t n);

private:
    std::span<const uint8_t> m_body;
    std::shared_ptr<const void> m_keepAlive;
    size_t m_at = 0;
    int m_mode = 0; // packer::Magic, kept as int so the header needs no scheme
    uint32_t m_state = 0;
};

} // namespace lw
