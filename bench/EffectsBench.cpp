#include "engine/EnsembleChorus.h"

#include <benchmark/benchmark.h>

// The chorus alone at 48 kHz on stereo noise: time per block and the share of one core it takes in real time.
static void ensembleChorus (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const int blockSize = (int) state.range (0);

    EnsembleChorus chorus;
    chorus.prepare (rate);

    juce::Random random (1);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        chorus.process (block, 0.4f);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto seconds = (double) state.iterations() * blockSize / rate;
    state.counters["share_of_real_time"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (ensembleChorus)->Arg (64)->Arg (512);
