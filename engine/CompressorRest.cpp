#include "CompressorRest.h"

#include "ExactZeros.h"

#include <cmath>
#include <cstring>
#include <limits>

void CompressorRest::prepare (double sampleRate, float releaseMilliseconds) noexcept
{
    // The framework's factor is exp (-2 pi 1000 / (rate x release)), rounded to a float, and each
    // step's product rounds once more: 2^-22 covers both roundings and that of the exponential.
    logReleaseFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / (sampleRate * (double) releaseMilliseconds)
                       + std::ldexp (1.0, -22);
    envelopeBound = 0.0f;
    zerosSince = 0;
    resting = true;
}

juce::int64 CompressorRest::zerosToRest() const noexcept
{
    constexpr auto never = std::numeric_limits<juce::int64>::max();

    if (envelopeBound == 0.0f)
        return 0;
    if (! std::isfinite (envelopeBound) || logReleaseFactor >= 0.0)
        return never;

    // Below 2^-127 the product is certainly a denormal, which the flushing makes zero.
    const double steps = (std::log (std::ldexp (1.0, -127)) - std::log ((double) envelopeBound)) / logReleaseFactor;
    return (juce::int64) std::ceil (steps) + 1;
}

bool CompressorRest::passesUnchanged (const juce::AudioBuffer<float>& block) noexcept
{
    const int n = block.getNumSamples();
    bool zeros = true;
    for (int c = 0; c < block.getNumChannels(); ++c)
        zeros = zeros && exactzeros::holdsOnlyZeros (block.getReadPointer (c), n);

    if (! zeros)
    {
        std::uint32_t largest = 0;
        for (int c = 0; c < block.getNumChannels(); ++c)
            largest = juce::jmax (largest, exactzeros::largestMagnitudeBits (block.getReadPointer (c), n));

        float peak;
        std::memcpy (&peak, &largest, sizeof (peak));
        // An infinity or NaN keeps the envelope from ever being known to rest.
        envelopeBound = largest >= 0x7f800000u ? std::numeric_limits<float>::infinity() : juce::jmax (envelopeBound, peak);
        zerosSince = 0;
        resting = false;
        return false;
    }

    // Without flushing, a decaying envelope would stop at the smallest denormal instead of zero;
    // a one-channel block leaves the second channel's envelope where it was.
    if (! juce::FloatVectorOperations::areDenormalsDisabled() || block.getNumChannels() < 2)
    {
        zerosSince = 0;
        return resting;
    }

    if (! resting && zerosSince >= zerosToRest())
    {
        resting = true;
        envelopeBound = 0.0f;
    }

    zerosSince += n;
    return resting;
}
