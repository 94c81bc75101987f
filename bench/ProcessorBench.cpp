/*
 * Times processBlock at 44.1 kHz on blocks of 64 and 512 samples with an empty MIDI buffer, so the
 * input starts no notes.
 */
#include "engine/TalvoAudioProcessor.h"

#include <benchmark/benchmark.h>

static void processBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    TalvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, (int) state.range (0));
    juce::AudioBuffer<float> buffer (2, (int) state.range (0));
    juce::MidiBuffer midi;

    for (auto _ : state)
        processor.processBlock (buffer, midi);
}
BENCHMARK (processBlock)->Arg (64)->Arg (512);
