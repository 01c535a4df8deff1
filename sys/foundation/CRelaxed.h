#pragma once
// A value that one thread writes while another reads it, whole, without a
// lock: the settings the screen, a host or the MIDI input change while the
// render thread plays them. Every access is a relaxed atomic load or store of
// the whole value, which keeps the design (whole fields, no lock) and makes
// it defined C++; on x86 it compiles to the plain moves it replaces.
//
// It converts to and from its value like the plain field it stands for.

#include <atomic>

namespace lw {

template <typename T>
class CRelaxed {
public:
    CRelaxed() = default;
    CRelaxed(T value) // NOLINT: implicit, as the plain field was
        : m_value(value)
    {
    }
    CRelaxed(const CRelaxed& other)
        : m_value(other.load())
    {
    }
    CRelaxed& operator=(const CRelaxed& other)
    {
        store(other.load());
        return *this;
    }
    CRelaxed& operator=(T value)
    {
        store(value);
        return *this;
    }

    operator T() const { return load(); } // NOLINT: implicit, as the plain field was
    T load() const { return std::atomic_ref<T>(const_cast<T&>(m_value)).load(std::memory_order_relaxed); }
    void store(T value) { std::atomic_ref<T>(m_value).store(value, std::memory_order_relaxed); }

    // Read, change, write: not one atomic step, as it was not before; only
    // the owner of a field changes it this way.
    CRelaxed& operator+=(T d) { return *this = load() + d; }
    CRelaxed& operator-=(T d) { return *this = load() - d; }
    CRelaxed& operator*=(T d) { return *this = load() * d; }

private:
    alignas(std::atomic_ref<T>::required_alignment) T m_value{};
};

} // namespace lw
