#pragma once
// Large sample rings that start out silent without being cleared: calloc
// takes blocks this size fresh from the system, whose pages read as zero and
// only take memory when first written. A unit's start-up then no longer pays
// for clearing seconds of ring it may never use (the phrase repeater, the
// delay); the render thread meets those pages one at a time as the write
// position reaches them, a page per 1024 samples.
// Set-up time only: MakeZeroedFloats allocates.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace lw {

struct FreeFloats {
    void operator()(float* p) const noexcept { std::free(p); }
};

using ZeroedFloats = std::unique_ptr<float[], FreeFloats>;

// n zeros (none for n = 0); throws std::bad_alloc when the memory is not
// there.
inline ZeroedFloats MakeZeroedFloats(size_t n)
{
    if (n == 0)
        return ZeroedFloats();
    void* p = std::calloc(n, sizeof(float));
    if (!p)
        throw std::bad_alloc();
    return ZeroedFloats(static_cast<float*>(p));
}

} // namespace lw
