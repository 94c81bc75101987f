#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Minimal chorus: passes the block through.
class EnsembleChorus
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    void process (juce::AudioBuffer<float>&, float) {}

private:
    double sampleRate = 44100.0;
};
