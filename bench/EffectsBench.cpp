#include "engine/EnsembleChorus.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

    double total = 0.0;
    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        const auto start = std::chrono::steady_clock::now();
        chorus.process (block, 0.4f);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["core_%"] = 100.0 * total / ((double) state.iterations() * blockSize / rate);
}
BENCHMARK (ensembleChorus)->Arg (64)->Arg (512);
