#pragma once
// A fixed ring of plain values with one producer and one consumer thread:
// the render thread puts recorded samples in, a writer thread takes them out
// to a file (the tape's WAV writer, the sampler's files), or a reader thread
// puts a file's frames in for the render thread (the sampler's import). Neither side allocates, locks
// or waits; the storage is allocated once by Allocate, before either side
// runs.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace lw {

template <typename T>
class CSpscRing {
public:
    // Set-up only (no thread using the ring): capacity is rounded up to a
    // power of two; the ring is emptied.
    void Allocate(size_t capacity)
    {
        size_t c = 1;
        while (c < capacity)
            c <<= 1;
        m_data.assign(c, T{});
        m_mask = c - 1;
        Reset();
    }
    // Set-up only: empties the ring.
    void Reset()
    {
        m_written.store(0, std::memory_order_relaxed);
        m_read.store(0, std::memory_order_relaxed);
    }

    // Producer. All n values or none: false when there is no room.
    bool Push(const T* values, size_t n)
    {
        return PushWith(n, [values](size_t i) { return values[i]; });
    }
    // Producer: the same with value(i) computed into the ring (a conversion
    // needs no buffer of its own).
    template <typename Fn>
    bool PushWith(size_t n, Fn&& value)
    {
        const size_t w = m_written.load(std::memory_order_relaxed);
        const size_t r = m_read.load(std::memory_order_acquire);
        if (m_data.size() - (w - r) < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            m_data[(w + i) & m_mask] = value(i);
        m_written.store(w + n, std::memory_order_release);
        return true;
    }
    bool Empty() const { return m_data.empty(); }

    // Consumer: hands fn(pointer, count) every contiguous piece waiting, in
    // order, and frees it; fn returns false to stop (the rest is dropped).
    template <typename Fn>
    void Drain(Fn&& fn)
    {
        size_t r = m_read.load(std::memory_order_relaxed);
        const size_t w = m_written.load(std::memory_order_acquire);
        while (r < w) {
            const size_t at = r & m_mask;
            const size_t piece = std::min(w - r, m_data.size() - at);
            if (!fn(m_data.data() + at, piece)) {
                r = w;
                break;
            }
            r += piece;
        }
        m_read.store(r, std::memory_order_release);
    }

    // Consumer: takes up to n values into out; how many it took.
    size_t Pop(T* out, size_t n)
    {
        const size_t r = m_read.load(std::memory_order_relaxed);
        const size_t w = m_written.load(std::memory_order_acquire);
        const size_t take = std::min(n, w - r);
        for (size_t i = 0; i < take; ++i)
            out[i] = m_data[(r + i) & m_mask];
        m_read.store(r + take, std::memory_order_release);
        return take;
    }

    // [any thread] Values put in and not taken out yet.
    size_t Pending() const
    {
        return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire);
    }

private:
    std::vector<T> m_data;
    size_t m_mask = 0;
    std::atomic<size_t> m_written{0};
    std::atomic<size_t> m_read{0};
};

} // namespace lw
