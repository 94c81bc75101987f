#include "engine/ReverbConvolution.h"
#include "engine/ReverbImpulse.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

// The reverb alone on the 5 s stereo impulse at 48 kHz, in the steady state. Reports the share of
// one core (processing time over audio time) and the slowest blocks against their time budget.
namespace
{
constexpr double benchRate = 48000.0;

juce::AudioBuffer<float> makeNoise (int numSamples)
{
    juce::Random random (7);
    juce::AudioBuffer<float> noise (2, numSamples);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}

template <typename Convolution>
void measureBlocks (benchmark::State& state, Convolution& convolution)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto noise = makeNoise ((int) benchRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int offset = 0;

    const auto processNext = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, offset, blockSize);

        offset = (offset + blockSize) % (noise.getNumSamples() - blockSize);
        juce::dsp::AudioBlock<float> block (buffer);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    // One second brings every partition tier into its regular cycle.
    for (int done = 0; done < (int) benchRate; done += blockSize)
        processNext();

    const double budget = blockSize / benchRate;
    std::vector<double> seconds;
    seconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processNext();
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    // The slowest block also catches the thread being preempted; the 99.9th percentile shows
    // how close the work itself comes to the deadline.
    const double total = std::accumulate (seconds.begin(), seconds.end(), 0.0);
    const auto percentile = seconds.begin() + (std::ptrdiff_t) (0.999 * (double) (seconds.size() - 1));
    std::nth_element (seconds.begin(), percentile, seconds.end());

    state.counters["core_%"] = 100.0 * total / (budget * (double) seconds.size());
    state.counters["worst_block_%"] = 100.0 * *std::max_element (seconds.begin(), seconds.end()) / budget;
    state.counters["p999_block_%"] = 100.0 * *percentile / budget;
}

void reverbConvolution (benchmark::State& state)
{
    ReverbConvolution convolution;
    convolution.prepare ({ benchRate, (juce::uint32) state.range (0), 2 });
    convolution.loadImpulseResponse (buildReverbImpulse (benchRate, 5.0f));
    measureBlocks (state, convolution);
}

// The framework's uniform engine, measured once its loader has installed the impulse and the
// cross-fade from the previous one is over.
void frameworkConvolution (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto blockSize = (int) state.range (0);
    auto impulse = buildReverbImpulse (benchRate, 5.0f);
    const auto length = impulse.getNumSamples();

    juce::dsp::Convolution convolution;
    convolution.prepare ({ benchRate, (juce::uint32) blockSize, 2 });
    convolution.loadImpulseResponse (std::move (impulse), benchRate, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);

    juce::AudioBuffer<float> silence (2, blockSize);
    const auto processSilence = [&]
    {
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    for (int attempt = 0; attempt < 500 && convolution.getCurrentIRSize() != length; ++attempt)
    {
        processSilence();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    if (convolution.getCurrentIRSize() != length)
    {
        state.SkipWithError ("the impulse was never installed");
        return;
    }

    for (int done = 0; done < (int) (0.1 * benchRate); done += blockSize)
        processSilence();

    measureBlocks (state, convolution);
}
} // namespace

BENCHMARK (reverbConvolution)->Arg (32)->Arg (64)->Arg (128)->Arg (512)->Arg (1024);
BENCHMARK (frameworkConvolution)->Arg (32)->Arg (64)->Arg (128)->Arg (512)->Arg (1024);
