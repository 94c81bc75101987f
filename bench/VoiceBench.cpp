/*
 * Splits the cost of playback into parts: one voice rendered directly, eight voices through
 * processBlock, and the modulation fill the voices share. The two voice benchmarks prepare a
 * processor alike, start their notes before the timed loop, check afterwards that the voices still
 * sound and pass the run to reportCost. The modulation benchmark needs only a bank and keeps its
 * own clock.
 */
#include "engine/TalvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int blockSize = 512;

void prepare (TalvoAudioProcessor& processor, double rate)
{
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

// Time per sample, and processor time per second of audio: the share of one core that playback takes.
void reportCost (benchmark::State& state, double rate)
{
    const auto samples = (double) state.iterations() * blockSize;
    // The two flags divide by the run's time and invert the result, giving seconds per unit. If
    // 512000 samples take 0.1 s, that is about 195 ns per sample; at 48 kHz they are 10.67 s of
    // audio, so the second counter shows 0.0094.
    state.counters["time_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_audio_second"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

static void oneSoundingVoice (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double rate = (double) state.range (0);
    TalvoAudioProcessor processor;
    prepare (processor, rate);

    processor.synth.noteOn (1, 60, 0.8f);
    // The note is expected on the front voice; the check after the loop reports an error if that
    // voice is not active.
    auto& voice = *processor.voiceList.front();
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    // The modulation is filled once per block for all eight voices, so it is not the voice's cost.
    fillModulation (processor.modulationBank, blockSize, rate, processor.paramPointers.pwm->load());

    for (auto _ : state)
    {
        voice.renderNextBlock (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    if (! voice.isVoiceActive())
        state.SkipWithError ("the voice stopped sounding");
    reportCost (state, rate);
}
BENCHMARK (oneSoundingVoice)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

static void eightVoicesThroughTheChain (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double rate = (double) state.range (0);
    TalvoAudioProcessor processor;
    prepare (processor, rate);

    juce::AudioBuffer<float> buffer (2, blockSize);

    juce::MidiBuffer chord;
    // Eight keys from 48 to 76, four semitones apart, all at the first sample. No note-off
    // follows, so they stay held through the timed loop.
    for (int k = 0; k < 8; ++k)
        chord.addEvent (juce::MidiMessage::noteOn (1, 48 + 4 * k, 0.8f), 0);
    processor.processBlock (buffer, chord);

    juce::MidiBuffer none;
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int active = 0;
    for (auto* voice : processor.voiceList)
        active += voice->isVoiceActive() ? 1 : 0;
    if (active != 8)
        state.SkipWithError ("not all eight voices sounded");
    reportCost (state, rate);
}
BENCHMARK (eightVoicesThroughTheChain)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

// The modulation shared by all eight voices, filled once per block: its share of one core at 48 kHz.
static void modulationFill (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto numSamples = (int) state.range (0);
    ModulationBank bank;
    // This first fill sizes the bank's buffers, so the timed fills of the same length need not
    // allocate.
    fillModulation (bank, numSamples, rate, 0.2f);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        fillModulation (bank, numSamples, rate, 0.2f);
        benchmark::DoNotOptimize (bank.vibratoBuffer.data());
    }
    const auto total = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    state.counters["core_%"] = 100.0 * total / ((double) state.iterations() * numSamples / rate);
}
BENCHMARK (modulationFill)->Arg (64)->Arg (512);
