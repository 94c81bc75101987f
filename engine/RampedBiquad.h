#pragma once

// Transposed direct form II biquad whose coefficients glide linearly to each new design.
struct RampedBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float b0Step = 0.0f, b1Step = 0.0f, b2Step = 0.0f;
    float a1Step = 0.0f, a2Step = 0.0f;
    int rampRemaining = 0;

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
