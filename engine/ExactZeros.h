#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// Tests for zeros of either sign by their bits. A comparison with 0.0f would also pass a denormal
// once denormals are treated as zero, and a stage that skips its work must see exact zeros only.
namespace exactzeros
{
inline std::uint32_t magnitudeBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits & 0x7fffffffu;
}

inline bool isZero (float x) noexcept
{
    return magnitudeBits (x) == 0;
}

// One pass without an early exit, which vectorises.
inline bool holdsOnlyZeros (const float* samples, int numSamples) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < numSamples; ++i)
        bits |= magnitudeBits (samples[i]);
    return bits == 0;
}

// The largest magnitude's bits, which order as the magnitudes do, with infinity and NaN above all
// finite values: 0 exactly when every sample is a zero.
inline std::uint32_t largestMagnitudeBits (const float* samples, int numSamples) noexcept
{
    std::uint32_t largest = 0;
    for (int i = 0; i < numSamples; ++i)
        largest = std::max (largest, magnitudeBits (samples[i]));
    return largest;
}

// The length of the run of zeros that ends the samples, continuing one that ended before them; held at limit.
inline int extendZeroRun (int runBefore, const float* samples, int numSamples, int limit) noexcept
{
    if (holdsOnlyZeros (samples, numSamples))
        return std::min (limit, runBefore + numSamples);

    int run = 0;
    while (isZero (samples[numSamples - 1 - run]))
        ++run;
    return run;
}
} // namespace exactzeros
