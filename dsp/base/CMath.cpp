/*
 * Implements CMath and the Cycle overloads. Every shared random draw, rnd16 through brnd, comes
 * from Next64. Next64 seeds one atomic state from the host clock on first use, then advances it by
 * a fixed step per call and mixes the bits. fast_urnd draws from one file-level XorShift instead.
 * The rest is stateless arithmetic, and its integer modulo helpers round towards minus infinity
 * rather than truncate.
 */
#include "dsp/base/CMath.h"

#include "sys/foundation/CHostClock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <cstdlib>

namespace lw {

namespace {

// A splitmix64 stream advanced with one atomic add: lock-free and safe from
// any thread (the C library's rand() takes a lock). Seeded from the host
// clock the first time it is used.
std::atomic<uint64_t> g_rndState{0};
// Only the thread whose compare-exchange flips this adds the clock into the state.
std::atomic<bool> g_rndSeeded{false};

uint64_t Next64()
{
    if (!g_rndSeeded.load(std::memory_order_acquire)) {
        bool expected = false;
        if (g_rndSeeded.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            g_rndState.fetch_add(static_cast<uint64_t>(CHostClock::Seconds() * 1e9), std::memory_order_relaxed);
    }
    // fetch_add returns the state before the step, so adding the step again yields this call's own
    // new state, distinct for each caller.
    uint64_t z = g_rndState.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 31 random bits, the range of rand() on this platform.
inline uint32_t Rand31() { return static_cast<uint32_t>(Next64() >> 33); }

CMath::XorShift g_xorshift;

// Returns the entry after the first match, so with duplicates the first one wins: Cycle(2, 2, 5,
// 2) gives 5.
int CycleList(int value, std::initializer_list<int> list)
{
    const int* p = list.begin();
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i)
        if (p[i] == value)
            return p[(i + 1) % n];
    return p[0];
}

} // namespace

int CMath::rnd16() { return static_cast<int>(Rand31() & 0xFFFF); }

uint64_t CMath::rnd64()
{
    uint64_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 16) | static_cast<uint64_t>(rnd16());
    return v;
}

float CMath::urnd()
{
    // 24 of the 31 bits, so the float never rounds up to 1.
    return static_cast<float>(Rand31() >> 7) * (1.0f / 16777216.0f);
}

int CMath::irnd(int n) { return static_cast<int>(std::floor(urnd() * static_cast<float>(n))); }

float CMath::rnd() { return urnd() - 0.5f; }

bool CMath::brnd() { return urnd() >= 0.5f; }

float CMath::XorShift::Next()
{
    uint32_t t = s0 ^ (s0 << 16);
    t ^= t >> 5;
    t ^= t << 1;
    s0 = s1;
    s1 = s2;
    s2 = t ^ s0 ^ s1;
    // Top 24 bits: s2 / 2^32 without rounding up to 1 in single precision.
    return static_cast<float>(s2 >> 8) * (1.0f / 16777216.0f);
}

float CMath::fast_urnd() { return g_xorshift.Next(); }

int CMath::CarryAdd(int& v, int add, int range)
{
    if (range <= 0)
        return 0;
    // The sum is 64-bit, so v + add cannot overflow. C++ division truncates, so a negative
    // remainder is raised by range and the quotient lowered: v = 2, add = -5, range = 12 gives v =
    // 9 and returns -1. A range of 0 or less returns 0 and leaves v alone.
    const int64_t sum = static_cast<int64_t>(v) + add;
    int64_t q = sum / range;
    int64_t r = sum % range;
    if (r < 0) {
        r += range;
        --q;
    }
    v = static_cast<int>(r);
    return static_cast<int>(q);
}

bool CMath::isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int CMath::RoundUpToPowerOfTwo(int n)
{
    int p = 1;
    // Stops at 2^30, so any larger n gets 2^30; an n of 1 or less gives 1.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

float CMath::Trian(float x) { return std::max(1.0f - std::fabs(x), 0.0f); }

float CMath::Trapezium(float x, float a, float b, float c, float d)
{
    // Equal breakpoints skip their ramp, so no ramp ever divides by zero.
    if (x < a)
        return 0;
    if (x < b)
        return (x - a) / (b - a);
    if (x < c)
        return 1;
    if (x < d)
        return (d - x) / (d - c);
    return 0;
}

float CMath::Interpolate(const float* p, float x)
{
    const float f = std::floor(x);
    const int i = static_cast<int>(f);
    const float w = x - f;
    // Reads p[i] and p[i + 1], so both must exist: x = 2.25 gives p[2] + 0.25 (p[3] - p[2]).
    return p[i] + w * (p[i + 1] - p[i]);
}

void CMath::Split(float x, int& i0, float& w0, int& i1, float& w1)
{
    const float f = std::floor(x);
    i0 = static_cast<int>(f);
    i1 = i0 + 1;
    w1 = x - f;
    w0 = 1 - w1;
}

bool CMath::fsame(double a, double b, double tol) { return std::fabs(a - b) < tol; }
// Written as !(tol > ...) so that a NaN difference counts as different, while fsame calls it not
// the same.
bool CMath::fdif(double a, double b, double tol) { return !(tol > std::fabs(a - b)); }
bool CMath::iserr(double x) { return std::isinf(x) || std::isnan(x); }

int CMath::imod(int a, int m)
{
    if (m == 0)
        return a;
    const int r = a % m;
    // The result takes the sign of m: imod(-1, 12) = 11, imod(7, -5) = -3.
    return (r != 0 && ((r < 0) != (m < 0))) ? r + m : r;
}

int CMath::imod12(int a) { return imod(a, 12); }

void CMath::idivmod(int a, int m, int& q, int& r)
{
    if (m == 0) {
        q = 0;
        r = a;
        return;
    }
    r = imod(a, m);
    // The quotient is exact and rounded down: a = -1, m = 12 gives r = 11, q = -1.
    q = (a - r) / m;
}

int CMath::Clip(int lo, int v, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float CMath::clipf(float lo, float v, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

double CMath::HMod(double a, double m)
{
    if (m < 1e-10)
        return 0;
    // The remainder is centred on zero: a = 7, m = 5 gives 2, and a = 8 gives -2. Any m below
    // 1e-10, negatives included, gives 0.
    return a - m * std::round(a / m);
}

int CMath::gcd(int a, int b)
{
    a = std::abs(a);
    b = std::abs(b);
    while (b != 0) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

namespace {
double BesselI0(double x)
{
    // Sums the series of q^k / (k!)^2 with q = x^2 / 4 until a term no longer changes the double
    // sum, for at most 499 terms.
    const double q = x * x / 4;
    double sum = 1, term = 1;
    for (int k = 1; k < 500; ++k) {
        term *= q / (static_cast<double>(k) * k);
        const double next = sum + term;
        if (next == sum)
            break;
        sum = next;
    }
    return sum;
}
} // namespace

double CMath::KB(double x, double w)
{
    if (std::fabs(x) > w)
        return 0;
    const double pw = 2 * std::numbers::pi * w;
    return BesselI0(pw * std::sqrt(w * w - x * x)) / BesselI0(pw * w);
}

double CMath::sincPi(double x)
{
    const double px = std::numbers::pi * x;
    if (std::fabs(px) < 1e-20)
        return 1;
    return std::sin(px) / px;
}

int Cycle(int value, int a, int b) { return CycleList(value, {a, b}); }
int Cycle(int value, int a, int b, int c) { return CycleList(value, {a, b, c}); }
int Cycle(int value, int a, int b, int c, int d) { return CycleList(value, {a, b, c, d}); }
int Cycle(int value, int a, int b, int c, int d, int e) { return CycleList(value, {a, b, c, d, e}); }

} // namespace lw
