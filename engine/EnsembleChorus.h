#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Three slowly modulated taps on the mono sum, panned left, centre and right, added to the dry block.
class EnsembleChorus
{
public:
    static constexpr int numTaps = 3;

    void prepare (double newSampleRate);
    void process (juce::AudioBuffer<float>& buffer, float amount);

    double sampleRate = 44100.0;
    std::array<std::vector<float>, numTaps> delayLines;
    int writeIndex = 0;
    std::array<double, numTaps> lfoPhases {};

    // How many of the newest line entries are exact zeros, up to the line length.
    int zeroRun = 0;
    // Silence into lines that hold only zeros is passed without the taps unless this is false
    // (tests compare both).
    bool skipsSilence = true;

private:
    bool passSilence (float* left, float* right, int numSamples);
};
