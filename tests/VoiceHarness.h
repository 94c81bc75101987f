#pragma once

#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

// Drives the processor's own voices, modulation and synthesiser without the effect chain behind them.
struct VoiceHarness
{
    explicit VoiceHarness (double rate = 44100.0, int block = 512) { prepare (rate, block); }

    void prepare (double rate, int block)
    {
        sampleRate = rate;
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void set (const char* id, float realValue)
    {
        auto* parameter = processor.paramState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    void set (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            set (id, value);
    }

    // Leaves only the hull sine: no oscillators, noise, pitch modulation, bloom or sub.
    void makeDeterministic()
    {
        for (auto* id : { "levA", "levB", "noise", "flutter", "song", "bloom", "sub" })
            set (id, 0.0f);
    }

    TalvoVoice& voice (int index = 0) { return *processor.voiceList[(size_t) index]; }

    // The synthesiser hands a free voice the note; with every voice free that is voice 0.
    TalvoVoice& play (int note, float velocity = 0.8f)
    {
        processor.synth.noteOn (1, note, velocity);
        for (auto* candidate : processor.voiceList)
            if (candidate->getCurrentlyPlayingNote() == note && candidate->isVoiceActive())
                return *candidate;
        ADD_FAILURE() << "no voice took note " << note;
        return voice();
    }

    void fillModulation (int numSamples)
    {
        ::fillModulation (processor.modulationBank, numSamples, sampleRate, processor.paramPointers.pwm->load());
    }

    // One voice alone, into a range of a buffer that the caller owns.
    void render (TalvoVoice& target, juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        fillModulation (buffer.getNumSamples());
        target.renderNextBlock (buffer, start, numSamples);
    }

    juce::AudioBuffer<float> render (TalvoVoice& target, int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        buffer.clear();
        render (target, buffer, 0, numSamples);
        return buffer;
    }

    // Every voice through the synthesiser, as the processor's block runs them.
    juce::AudioBuffer<float> renderAll (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        fillModulation (numSamples);
        processor.synth.renderNextBlock (buffer, midi, 0, numSamples);
        return buffer;
    }

    int activeVoices() const
    {
        int count = 0;
        for (auto* candidate : processor.voiceList)
            count += candidate->isVoiceActive() ? 1 : 0;
        return count;
    }

    double sampleRate = 44100.0;
    TalvoAudioProcessor processor;
};

inline std::vector<float> channelSamples (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return { data, data + buffer.getNumSamples() };
}
