#pragma once
// A bounded queue that any thread, a real-time one included, may push to
// without allocating or locking, and one consumer thread pops from. Each cell
// carries a sequence number: a producer claims a cell with one
// compare-exchange and publishes it with a release store, so the consumer
// never sees a half-written value.

#include <array>
#include <atomic>
#include <cstddef>

namespace lw {

template <typename T, size_t Capacity>
class CRealtimeRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    CRealtimeRing()
    {
        for (size_t i = 0; i < Capacity; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // [any thread]. False when the ring is full (the value is then dropped).
    bool Push(const T& value)
    {
        size_t pos = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[pos & (Capacity - 1)];
            const size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (m_tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_tail.load(std::memory_order_relaxed);
            }
        }
    }

    // The consumer thread only.
    bool Pop(T& value)
    {
        const size_t pos = m_head.load(std::memory_order_relaxed);
        Cell& cell = m_cells[pos & (Capacity - 1)];
        if (static_cast<std::ptrdiff_t>(cell.sequence.load(std::memory_order_acquire)) - static_cast<std::ptrdiff_t>(pos + 1) < 0)
            return false;
        value = cell.value;
        m_head.store(pos + 1, std::memory_order_relaxed);
        cell.sequence.store(pos + Capacity, std::memory_order_release);
        return true;
    }

    // The consumer thread only: lets fn change every value pushed and not yet popped.
    template <typename Fn>
    void ForEachPending(Fn&& fn)
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        const size_t tail = m_tail.load(std::memory_order_acquire);
        for (size_t pos = head; pos != tail; ++pos) {
            Cell& cell = m_cells[pos & (Capacity - 1)];
            if (cell.sequence.load(std::memory_order_acquire) == pos + 1)
                fn(cell.value);
        }
    }

private:
    struct Cell {
        std::atomic<size_t> sequence;
        T value;
    };
    std::array<Cell, Capacity> m_cells;
    std::atomic<size_t> m_head{0};
    std::atomic<size_t> m_tail{0};
};

} // namespace lw
