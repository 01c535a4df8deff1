#pragma once
// A complex number in double precision: the currency of the filter designer.
// Arrays of CComplex carry poles and zeros; every routine that takes both
// takes the poles first and the zeros second.

namespace lw {

struct CComplex {
    double re = 0;
    double im = 0;

    constexpr CComplex() = default;
    constexpr CComplex(double real, double imag = 0) : re(real), im(imag) {}

    // Magnitude and angle. The angle is 0 for a zero magnitude, and a negative
    // real number gives -pi (not +pi), so conjugate pairs keep opposite angles.
    void GetPolar(double& magnitude, double& angle) const;
    static CComplex FromPolar(double magnitude, double angle);

    double Abs() const;
    constexpr CComplex Conj() const { return {re, -im}; }

    constexpr CComplex operator-() const { return {-re, -im}; }
    constexpr CComplex operator+(const CComplex& o) const { return {re + o.re, im + o.im}; }
    constexpr CComplex operator-(const CComplex& o) const { return {re - o.re, im - o.im}; }
    constexpr CComplex operator*(const CComplex& o) const
    {
        return {re * o.re - im * o.im, re * o.im + im * o.re};
    }
    CComplex operator/(const CComplex& o) const;
    CComplex& operator+=(const CComplex& o) { return *this = *this + o; }
    CComplex& operator-=(const CComplex& o) { return *this = *this - o; }
    CComplex& operator*=(const CComplex& o) { return *this = *this * o; }
};

} // namespace lw
