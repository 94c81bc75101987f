#pragma once

#include "CompressorRest.h"
#include "EnsembleChorus.h"
#include "ModulationBank.h"
#include "Parameters.h"
#include "ReverbConvolution.h"
#include "ScopeRing.h"
#include "TalvoVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class TalvoAudioProcessor : public juce::AudioProcessor
{
public:
    TalvoAudioProcessor();
    ~TalvoAudioProcessor() override = default;

    const juce::String getName() const override { return "Talvo"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 30.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by name, and a validator fails one without.
    const juce::String getProgramName (int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void pushScope (const float* left, const float* right, int numSamples);

    // Work whose result is exactly known (the reverb and chorus on silence, the modulation no voice
    // reads, the compressor at rest) is skipped unless this is turned off, as tests do to compare.
    void setSkipsSilence (bool shouldSkip) noexcept;

    juce::AudioProcessorValueTreeState paramState;
    ParamPointers paramPointers;
    ModulationBank modulationBank;
    int voiceSpreadCounter = 0;
    juce::Synthesiser synth;
    std::vector<TalvoVoice*> voiceList;
    EnsembleChorus ensembleChorus;
    ReverbConvolution reverbConvolution;
    juce::dsp::Compressor<float> outputCompressor;
    CompressorRest compressorRest;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outGain { 0.45f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain { 0.7f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain { 0.56f };
    juce::AudioBuffer<float> reverbBuffer;
    juce::Random randomGenerator;
    std::atomic<float> outputLevel { 0.0f };
    ScopeRing scopeRing;

private:
    void processPiece (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);
    void processInPieces (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    bool anyVoiceSounds() const noexcept;

    bool skipsSilence = true;

    // Pieces sized by prepareToPlay take at most this many samples at a time; 0 until prepared.
    int preparedBlockSize = 0;
    juce::MidiBuffer pieceMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoAudioProcessor)
};
