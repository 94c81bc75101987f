#pragma once

#include "ModulationBank.h"
#include "Parameters.h"
#include "RampedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct TalvoSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

enum class AmpStage : int
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Release = 3
};

// Minimal voice: a sine at the note's pitch, enough to carry notes through the chain.
class TalvoVoice : public juce::SynthesiserVoice
{
public:
    TalvoVoice (ParamPointers& paramPointers, ModulationBank& modulationBank, int& voiceSpreadCounter);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    bool isVoiceActive() const override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    ParamPointers* paramPointers;
    ModulationBank* modulationBank;
    int* voiceSpreadCounter;
    double sampleRate = 44100.0;
    double noteFrequency = 440.0;
    double phaseSine = 0.0;
    float filterSmoothCoeff = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> subLevel;
    int declickLength = 1;
    std::atomic<AmpStage> ampStage { AmpStage::Idle };
    RampedBiquad highPass, lowPass;
};
