#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

juce::AudioBuffer<float> buildReverbImpulse (double sampleRate, float lengthSeconds);
