#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Replacements for the library's sin, exp2 and tanh on the audio path. Each reduces its argument
// exactly in double precision and sums a short Taylor polynomial: the sines to within 1e-13, exp2 near
// zero to within 1e-15 of its value, tanh to within one float ulp. All stay far below a float's
// resolution at a fraction of the cost of the general routines, and being inline and free of branches
// they leave the loops around them free to vectorise.
namespace fastmath
{
namespace detail
{
constexpr double twoPi = 6.283185307179586;
constexpr double ln2 = 0.6931471805599453;
constexpr double log2e = 1.4426950408889634;

// terms[k] = 1 / (k + offset)!
template <std::size_t size>
constexpr std::array<double, size> inverseFactorials (int offset)
{
    std::array<double, size> terms {};
    double term = 1.0;
    for (int j = 2; j <= offset; ++j)
        term /= (double) j;
    for (std::size_t k = 0; k < size; ++k)
    {
        terms[k] = term;
        term /= (double) ((int) k + offset + 1);
    }
    return terms;
}

// (-1)^k (2 pi)^(2k+1) / (2k+1)!: sin (2 pi q) / q as a polynomial in q^2, for |q| <= 0.25.
constexpr std::array<double, 9> sinTerms = []
{
    std::array<double, 9> terms {};
    double term = twoPi;
    for (std::size_t k = 0; k < terms.size(); ++k)
    {
        terms[k] = term;
        term *= -twoPi * twoPi / (double) ((2 * k + 2) * (2 * k + 3));
    }
    return terms;
}();

// e^y for |y| <= ln 2 / 16, and (e^y - 1) / y for |y| <= ln 2 / 2.
constexpr auto expTerms = inverseFactorials<9> (0);
constexpr auto expm1Terms = inverseFactorials<10> (1);

template <std::size_t size>
inline double polynomial (const std::array<double, size>& terms, double x) noexcept
{
    double sum = terms.back();
    for (std::size_t k = size - 1; k-- > 0;)
        sum = sum * x + terms[k];
    return sum;
}

// The nearest integer for |x| < 2^51: adding 1.5 x 2^52 leaves no bits below the units.
inline double nearestInteger (double x) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    return (x + shifter) - shifter;
}

// 2^k for an integer-valued k in [-1022, 1023]. Adding 2^52 + 1023 leaves k + 1023 in the low bits of
// the mantissa; shifting those into the exponent field gives the power, without a conversion to integer.
inline double powerOfTwo (double k) noexcept
{
    const double biased = k + (4503599627370496.0 + 1023.0);
    std::uint64_t bits;
    std::memcpy (&bits, &biased, sizeof (bits));
    bits <<= 52;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}
} // namespace detail

// sin (2 pi x) for a phase x in cycles (|x| < 2^51).
inline double sinCycles (double x) noexcept
{
    using namespace detail;

    // Both folds are exact: r lies in [-0.5, 0.5], q in [0, 0.25], and sin (2 pi a) = sin (2 pi (0.5 - a)).
    const double r = x - nearestInteger (x);
    const double a = std::abs (r);
    const double q = std::min (a, 0.5 - a);
    return std::copysign (polynomial (sinTerms, q * q) * q, r);
}

// sin (x) for an angle x in radians.
inline double sinRadians (double x) noexcept
{
    return sinCycles (x * (1.0 / detail::twoPi));
}

// 2^x for |x| <= 1/16, such as a pitch offset of at most 75 cents.
inline double exp2NearZero (double x) noexcept
{
    return detail::polynomial (detail::expTerms, x * detail::ln2);
}

// tanh (x) = m / (m + 2) with m = e^(2|x|) - 1. Writing 2|x| log2 e = k + f, m is (2^f - 1) 2^k + (2^k - 1),
// whose first term comes from a polynomial without its constant, so that no digits cancel near zero.
inline float tanh (float x) noexcept
{
    using namespace detail;

    // Beyond |x| = 10 the result rounds to 1. The clamp compares the magnitude's bits, which order as the
    // values do: an integer minimum has no branch. Its bound takes the lowest bit of the input, which
    // moves it by one ulp at most but keeps the compiler from splitting off the clamped case, where all
    // that follows would be constant, as a branch that stops the loop around it from vectorising.
    constexpr std::int32_t tenBits = 0x41200000;
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    bits &= 0x7fffffff;
    bits = std::min (bits, tenBits + (bits & 1));
    float magnitude;
    std::memcpy (&magnitude, &bits, sizeof (magnitude));

    const double z = 2.0 * log2e * (double) magnitude;
    const double k = nearestInteger (z);
    const double y = (z - k) * ln2;
    const double scale = powerOfTwo (k);
    const double m = y * polynomial (expm1Terms, y) * scale + (scale - 1.0);
    return (float) std::copysign (m / (m + 2.0), (double) x);
}
} // namespace fastmath
