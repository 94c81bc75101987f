#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A stereo impulse for the convolution reverb: silent pre-delay, 14 early reflections per channel
// and a decaying low-passed noise tail. Every call seeds a new generator, so every call differs.
juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds);

// The same impulse drawn from the given generator, in a fixed order of draws.
juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds, juce::Random& random);
