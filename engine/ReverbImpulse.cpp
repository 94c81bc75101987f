#include "ReverbImpulse.h"

// Minimal impulse: a unit click per channel after a short pre-delay.
juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds)
{
    const auto length = (int) ((double) lengthSeconds * sampleRate);
    juce::AudioBuffer<float> impulse (2, length);
    impulse.clear();
    const auto preDelay = (int) (sampleRate * 0.015);
    if (preDelay < length)
        for (int c = 0; c < 2; ++c)
            impulse.setSample (c, preDelay, 1.0f);
    return impulse;
}
