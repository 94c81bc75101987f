/*
 * Builds the reverb impulse in memory by adding two random layers to a cleared stereo buffer. Each
 * channel gets its sparse reflections first and its noise tail second, both starting after the
 * pre-delay. All draws come from one generator in sequence, so reordering or adding a draw changes
 * every sample derived from later ones.
 */
#include "ReverbImpulse.h"

#include <cmath>

namespace
{
constexpr int numReflections = 14;
constexpr float reflectionWindowSeconds = 0.15f;
constexpr float reflectionAmplitude = 0.8f;
constexpr float tailNoiseGain = 0.65f;
constexpr float tailSmoothing = 0.35f;
constexpr float tailDecay = -2.5f;
constexpr float tailGain = 0.55f;

float bipolar (juce::Random& random)
{
    return 2.0f * random.nextFloat() - 1.0f;
}

void addReflections (float* channel, int length, int preDelay, double sampleRate, juce::Random& random)
{
    const auto rate = (float) sampleRate;
    for (int k = 0; k < numReflections; ++k)
    {
        const int position = preDelay + (int) (random.nextFloat() * reflectionWindowSeconds * rate);

        // A reflection past the end is dropped before its size is drawn.
        if (position >= length)
            continue;

        // The weight follows the draw order, not the position: 1 for the first reflection, about
        // 0.2 for the fourteenth, wherever each lands.
        const float weight = std::pow (1.0f - (float) k / (float) numReflections, 0.6f);
        channel[position] += weight * (bipolar (random) * reflectionAmplitude);
    }
}

void addTail (float* channel, int length, int preDelay, juce::Random& random)
{
    const auto lengthAsFloat = (float) length;
    float smoothed = 0.0f;
    for (int i = preDelay; i < length; ++i)
    {
        smoothed = bipolar (random) * tailNoiseGain + smoothed * tailSmoothing;
        // The envelope is measured from the start of the buffer, so it falls to about exp(-2.5),
        // or 0.08, at the last sample whatever the length.
        channel[i] += std::exp (((float) i * tailDecay) / lengthAsFloat) * smoothed * tailGain;
    }
}
} // namespace

juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds)
{
    juce::Random random;
    return buildReverbImpulse (sampleRate, lengthSeconds, random);
}

juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds, juce::Random& random)
{
    const auto length = (int) ((double) lengthSeconds * sampleRate);
    // Truncated to whole samples: 44100 Hz gives 661.
    const auto preDelay = (int) (sampleRate * 0.015);

    juce::AudioBuffer<float> impulse (2, length);
    impulse.clear();

    // Both channels draw from the one generator, so they differ.
    for (int c = 0; c < impulse.getNumChannels(); ++c)
    {
        auto* channel = impulse.getWritePointer (c);
        addReflections (channel, length, preDelay, sampleRate, random);
        addTail (channel, length, preDelay, random);
    }
    return impulse;
}
