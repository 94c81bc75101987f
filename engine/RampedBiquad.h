#pragma once

#include "FastMath.h"

#include <cmath>

// Normalised biquad coefficients (already divided by a0).
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
};

// Cookbook designs, in double precision so that low cutoffs at high rates keep their poles.
// w0 = 2 pi cutoff / fs is handed to the sines as cutoff / fs cycles; cos is the sine a quarter cycle on.
struct CookbookTerms
{
    double cosW0, alpha, a0;

    CookbookTerms (double cutoff, double q, double sampleRate) noexcept
        : cosW0 (fastmath::sinCycles (cutoff / sampleRate + 0.25)),
          alpha (fastmath::sinCycles (cutoff / sampleRate) / (2.0 * q)),
          a0 (1.0 + alpha)
    {
    }

    BiquadCoefficients withNumerator (double b0, double b1) const noexcept
    {
        return { (float) (b0 / a0), (float) (b1 / a0), (float) (b0 / a0),
                 (float) (-2.0 * cosW0 / a0), (float) ((1.0 - alpha) / a0) };
    }
};

inline BiquadCoefficients makeHighPassCoefficients (double cutoff, double q, double sampleRate) noexcept
{
    const CookbookTerms terms (cutoff, q, sampleRate);
    return terms.withNumerator ((1.0 + terms.cosW0) / 2.0, -(1.0 + terms.cosW0));
}

inline BiquadCoefficients makeLowPassCoefficients (double cutoff, double q, double sampleRate) noexcept
{
    const CookbookTerms terms (cutoff, q, sampleRate);
    return terms.withNumerator ((1.0 - terms.cosW0) / 2.0, 1.0 - terms.cosW0);
}

// Transposed direct form II biquad whose coefficients glide linearly to each new design.
struct RampedBiquad
{
    static constexpr int rampLength = 32;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float b0Step = 0.0f, b1Step = 0.0f, b2Step = 0.0f;
    float a1Step = 0.0f, a2Step = 0.0f;
    int rampRemaining = 0;

    // Takes the design at once and starts from silence: a note's first design has nothing to glide from.
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
        s1 = s2 = 0.0f;
        b0Step = b1Step = b2Step = a1Step = a2Step = 0.0f;
        rampRemaining = 0;
    }

    // Glides from wherever the coefficients stand, arriving on the 32nd sample from now.
    void rampTo (const BiquadCoefficients& c) noexcept
    {
        constexpr float perSample = 1.0f / (float) rampLength;
        b0Step = (c.b0 - b0) * perSample;
        b1Step = (c.b1 - b1) * perSample;
        b2Step = (c.b2 - b2) * perSample;
        a1Step = (c.a1 - a1) * perSample;
        a2Step = (c.a2 - a2) * perSample;
        rampRemaining = rampLength;
    }

    void resetState() noexcept
    {
        s1 = s2 = 0.0f;
        rampRemaining = 0;
    }

    float process (float x) noexcept
    {
        if (rampRemaining > 0)
        {
            --rampRemaining;
            b0 += b0Step;
            b1 += b1Step;
            b2 += b2Step;
            a1 += a1Step;
            a2 += a2Step;
        }

        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};
