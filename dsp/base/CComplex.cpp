/*
 * Implements the CComplex operations kept out of line: polar conversion, magnitude and division.
 */
#include "dsp/base/CComplex.h"

#include <cmath>
#include <numbers>

namespace lw {

void CComplex::GetPolar(double& magnitude, double& angle) const
{
    magnitude = std::sqrt(re * re + im * im);
    if (!(magnitude > 0)) {
        angle = 0;
        return;
    }
    // Take the inverse function on its well-conditioned side.
    if (std::fabs(re) < std::fabs(im)) {
        angle = std::acos(re / magnitude);
        if (im < 0)
            angle = -angle;
    } else {
        angle = std::asin(im / magnitude);
        // Reflects the asin angle into the left half-plane: (-1, 1) gives pi - pi/4 = 3pi/4, and
        // (-1, 0) gives -pi - 0 = -pi.
        if (re < 0)
            angle = angle > 0 ? std::numbers::pi - angle : -std::numbers::pi - angle;
    }
}

CComplex CComplex::FromPolar(double magnitude, double angle)
{
    return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

double CComplex::Abs() const { return std::hypot(re, im); }

CComplex CComplex::operator/(const CComplex& o) const
{
    // A zero divisor makes d zero, so both parts come out infinite or NaN.
    const double d = o.re * o.re + o.im * o.im;
    return {(re * o.re + im * o.im) / d, (im * o.re - re * o.im) / d};
}

} // namespace lw
