#pragma once
// Numeric helpers of the signal code: random numbers, clipping, modular
// arithmetic, windows, interpolation. Clip-style functions take (minimum,
// value, maximum).

#include <cstdint>

namespace lw {

class CMath {
public:
    // Random numbers. The shared generator is seeded from the host clock on
    // first use; it is lock-free, so the render thread may call it, but
    // sound must not come from it: a render would never repeat. Signal code
    // keeps an XorShift of its own.
    static int rnd16();          // 16 random bits
    static uint64_t rnd64();     // four rnd16, the first in the top bits
    static float urnd();         // uniform in [0, 1)
    static int irnd(int n);      // uniform integer in [0, n)
    static float rnd();          // uniform in [-0.5, 0.5)
    static bool brnd();          // a coin
    static float fast_urnd();    // xorshift noise in [0, 1); render thread only

    // Xorshift noise with a state of its own: a unit that owns one gives the
    // same noise whatever other instances in the process do.
    struct XorShift {
        uint32_t s0 = 123456789, s1 = 362436069, s2 = 521288629;
        float Next(); // in [0, 1)
    };

    // v += add, wrapped into [0, range); returns the number of wraps
    // (negative when wrapping downwards).
    static int CarryAdd(int& v, int add, int range);
    static bool isPowerOfTwo(int n);
    static int RoundUpToPowerOfTwo(int n);

    static float Trian(float x);
    static float Trapezium(float x, float a, float b, float c, float d);
    static float Interpolate(const float* p, float x);
    static void Split(float x, int& i0, float& w0, int& i1, float& w1);

    static bool fsame(double a, double b, double tol);
    static bool fdif(double a, double b, double tol);
    static bool iserr(double x);
    static float sqrf(float x) { return x * x; }
    static double sqr(double x) { return x * x; }
    static int imin(int a, int b) { return a < b ? a : b; }
    static int imax(int a, int b) { return a > b ? a : b; }
    static int imod(int a, int m);
    static int imod12(int a);
    static void idivmod(int a, int m, int& q, int& r);
    static int Clip(int lo, int v, int hi);
    static float clipf(float lo, float v, float hi);
    static double HMod(double a, double m);
    static int gcd(int a, int b);

    // Kaiser-Bessel window of half-width w (beta = 2 pi w).
    static double KB(double x, double w);
    static double sincPi(double x);
};

// The choice following value in a list (the last is followed by the first;
// a value not in the list gives the first): steps a setting through choices.
int Cycle(int value, int a, int b);
int Cycle(int value, int a, int b, int c);
int Cycle(int value, int a, int b, int c, int d);
int Cycle(int value, int a, int b, int c, int d, int e);

} // namespace lw
