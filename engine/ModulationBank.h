#pragma once

#include <vector>

// Slow modulation shared by every voice: filled once per block, read at the block's sample index.
struct ModulationBank
{
    double vibratoPhase = 0.0;
    double wowPhase = 0.0;
    double wowRatePhase = 0.0;
    double flutterPhase = 0.0;
    double flutterRatePhase = 0.0;
    double pulseWidthPhase = 0.0;

    std::vector<float> vibratoBuffer;
    std::vector<float> wowBuffer;
    std::vector<float> flutterBuffer;
    std::vector<float> pulseWidthBufferA;
    std::vector<float> pulseWidthBufferB;
};

void fillModulation (ModulationBank& bank, int numSamples, double sampleRate, float pwm);

// Moves every phase exactly as fillModulation does, for a block in which no voice reads the signals;
// the buffers are left as they are.
void advanceModulation (ModulationBank& bank, int numSamples, double sampleRate);
