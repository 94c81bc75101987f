#include "AllocationCounter.h"
#include "engine/ReverbConvolution.h"
#include "engine/ReverbImpulse.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
//==============================================================================
constexpr double testRate = 48000.0;

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes; // repeated until the signal ends
    // When set, blocks 2, 5, 8 and so on (counted from zero) carry the first channel only.
    bool oneChannelEvery3rd = false;
};

const std::vector<BlockPattern>& blockPatterns()
{
    // Built once and returned by reference, so a test can fetch the patterns before it starts
    // counting allocations. No size exceeds the 1024 samples the engine is prepared for.
    static const std::vector<BlockPattern> patterns {
        { "32", { 32 } },
        { "64", { 64 } },
        { "128", { 128 } },
        { "512", { 512 } },
        { "1024", { 1024 } },
        { "changing sizes", { 1, 31, 64, 65, 1024, 7, 500, 33, 128, 2, 1000 } },
    };
    return patterns;
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed, float level)
{
    // One generator fills the channels in turn, so they differ from each other, while the same
    // seed gives the same buffer on each run. Samples lie between -level and level.
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}

// Decaying noise behind a silent pre-delay, like the reverb's own impulse.
juce::AudioBuffer<float> makeImpulse (int numChannels, int length, int preDelay, juce::int64 seed)
{
    auto impulse = makeNoise (numChannels, length, seed, 0.5f);

    // The decay is measured from sample 0, not from the end of the pre-delay, and reaches exp(-3),
    // about 5 percent, at the end for any length.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            impulse.setSample (c, i, i < preDelay ? 0.0f : impulse.getSample (c, i) * std::exp (-3.0f * (float) i / (float) length));

    return impulse;
}

// Runs the signal through in place, cutting it into the pattern's blocks.
template <typename Convolution>
void processInBlocks (Convolution& convolution, juce::AudioBuffer<float>& signal, const BlockPattern& pattern)
{
    for (int start = 0, block = 0; start < signal.getNumSamples(); ++block)
    {
        // The last block is cut to what remains, so the signal's length need not be a multiple of
        // the pattern.
        const auto length = juce::jmin (pattern.sizes[(size_t) block % pattern.sizes.size()], signal.getNumSamples() - start);
        // In a one-channel block the second channel is not passed at all. Since the work is in
        // place, its samples there remain the dry input, for whichever engine runs.
        const auto numChannels = pattern.oneChannelEvery3rd && block % 3 == 2 ? 1 : signal.getNumChannels();
        // The block is only a view into the signal, so cutting it up allocates nothing; the
        // allocation test depends on that.
        juce::dsp::AudioBlock<float> audio (signal.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start, (size_t) length);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
        start += length;
    }
}

juce::AudioBuffer<float> convolveWithEngine (const juce::AudioBuffer<float>& impulse, const juce::AudioBuffer<float>& input,
                                             const BlockPattern& pattern)
{
    // A new engine for each call, so no history leaks from one pattern into the next. The impulse
    // is copied because loading takes over the buffer it is given.
    ReverbConvolution convolution;
    convolution.prepare ({ testRate, 1024, 2 });
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));

    auto output = input;
    processInBlocks (convolution, output, pattern);
    return output;
}

// Both buffers must have the same shape, since the first one's channels and length index the
// second.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

//==============================================================================
// A plain sum over the taps, in double precision, of the impulse scaled the way the framework
// normalises it: the louder channel's energy sets 0.125 / sqrt (energy) for both.
class DirectConvolution
{
public:
    DirectConvolution (const juce::AudioBuffer<float>& impulseToUse, const juce::AudioBuffer<float>& inputToUse)
        : impulse (impulseToUse), input (inputToUse)
    {
        // Only the louder channel sets the gain, which preserves the balance between the sides. An
        // energy of 4 gives 0.125 / 2 = 0.0625. The impulse must not be all zeros, as the energy
        // is a divisor.
        double loudest = 0.0;

        for (int c = 0; c < impulse.getNumChannels(); ++c)
        {
            double energy = 0.0;
            for (int i = 0; i < impulse.getNumSamples(); ++i)
                energy += (double) impulse.getSample (c, i) * impulse.getSample (c, i);
            loudest = juce::jmax (loudest, energy);
        }

        gain = 0.125 / std::sqrt (loudest);
    }

    double at (int channel, int sample) const
    {
        // An impulse with one channel serves both sides: channel 1 falls back to channel 0.
        const auto* taps = impulse.getReadPointer (juce::jmin (channel, impulse.getNumChannels() - 1));
        const auto* signal = input.getReadPointer (channel);
        double sum = 0.0;

        // Stops at the current sample, because the input before sample 0 counts as silence, or at
        // the last tap. Sample 2 of a long impulse sums taps 0 to 2 only.
        for (int k = 0; k <= sample && k < impulse.getNumSamples(); ++k)
            sum += (double) taps[k] * signal[sample - k];

        return sum * gain;
    }

private:
    // Held by reference, so both buffers must outlive this object.
    const juce::AudioBuffer<float>& impulse;
    const juce::AudioBuffer<float>& input;
    double gain = 1.0;
};

//==============================================================================
TEST (ReverbConvolution, EqualsDirectConvolutionAtEveryBlockPattern)
{
    struct ImpulseCase
    {
        const char* name;
        int numChannels, length, preDelay;
    };

    // From direct taps only to every partition tier, the longest starting 32768 taps in.
    const ImpulseCase impulses[] {
        { "direct taps only", 2, 40, 0 },
        { "first tier, ragged end", 2, 900, 0 },
        { "silent pre-delay", 2, 3000, 720 },
        { "one channel for both sides", 1, 5000, 0 },
        { "every tier", 2, 40000, 0 },
    };

    for (const auto& impulseCase : impulses)
    {
        const auto impulse = makeImpulse (impulseCase.numChannels, impulseCase.length, impulseCase.preDelay, 11);
        // Running 12000 samples past the impulse's length brings every tap into play, then
        // continues with the full impulse in use.
        const auto numSamples = impulseCase.length + 12000;
        const auto input = makeNoise (2, numSamples, 23, 0.5f);
        const DirectConvolution reference (impulse, input);

        // Every sample where the short partitions take over, a spread of samples after that.
        std::vector<std::array<double, 2>> expected;
        std::vector<int> checked;
        // The direct sum is costly, so later samples are taken 37 apart. That step shares no
        // factor with the power-of-two block sizes, so the checks drift through positions within a
        // block instead of hitting the same one.
        for (int i = 0; i < numSamples; i += i < 4096 ? 1 : 37)
        {
            // The reference does not depend on the blocks, so it is computed once per impulse and
            // reused for all patterns.
            checked.push_back (i);
            expected.push_back ({ reference.at (0, i), reference.at (1, i) });
        }

        for (const auto& pattern : blockPatterns())
        {
            const auto output = convolveWithEngine (impulse, input, pattern);
            // Keeps only the worst error and its sample, which gives one message per pattern
            // instead of thousands.
            double largest = 0.0;
            int worstSample = 0;

            for (size_t n = 0; n < checked.size(); ++n)
                for (int c = 0; c < 2; ++c)
                    if (const auto error = std::abs (expected[n][(size_t) c] - output.getSample (c, checked[n])); error > largest)
                    {
                        largest = error;
                        worstSample = checked[n];
                    }

            // The output runs at about 0.04 RMS.
            EXPECT_LT (largest, 5.0e-6) << impulseCase.name << ", blocks " << pattern.name << ": worst at sample " << worstSample;
        }
    }
}

//==============================================================================
// The framework's uniform engine on the reverb's own 5 s impulse, once its loader thread has
// installed it and its cross-fade is over.
class ReverbAgainstFramework : public ::testing::Test
{
protected:
    static constexpr int frameworkBlock = 1024;

    void SetUp() override
    {
        impulse = buildReverbImpulse (testRate, 5.0f);
        // Longer than the impulse, so its last taps also reach the output.
        input = makeNoise (2, impulse.getNumSamples() + 12000, 5, 0.5f);
    }

    juce::AudioBuffer<float> convolveWithFramework (const BlockPattern& pattern)
    {
        juce::dsp::Convolution framework;
        framework.prepare ({ testRate, (juce::uint32) frameworkBlock, 2 });
        // Loading only hands the impulse to a background thread; process has to keep running until
        // the new engine is picked up. The Normalise option applies the same scaling that
        // DirectConvolution reproduces.
        framework.loadImpulseResponse (juce::AudioBuffer<float> (impulse), testRate,
                                       juce::dsp::Convolution::Stereo::yes,
                                       juce::dsp::Convolution::Trim::no,
                                       juce::dsp::Convolution::Normalise::yes);

        // Silence keeps both histories empty while the loader works and the 50 ms fade passes.
        juce::AudioBuffer<float> silence (2, frameworkBlock);
        const auto processSilence = [&]
        {
            silence.clear();
            juce::dsp::AudioBlock<float> audio (silence);
            framework.process (juce::dsp::ProcessContextReplacing<float> (audio));
        };

        // Polls for the expected length, up to 500 times with 10 ms between tries, so a loader
        // that never finishes ends the wait after roughly five seconds.
        for (int attempt = 0; attempt < 500 && framework.getCurrentIRSize() != impulse.getNumSamples(); ++attempt)
        {
            processSilence();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // Recorded, not asserted, because a fatal assertion cannot be used in a function that
        // returns a value. Each test asserts it before comparing.
        loaded = framework.getCurrentIRSize() == impulse.getNumSamples();

        // At 48000 Hz this runs 47 blocks, about one second of silence, far more than the fade
        // needs.
        for (int block = 0; block * frameworkBlock < (int) testRate; ++block)
            processSilence();

        auto output = input;
        processInBlocks (framework, output, pattern);
        return output;
    }

    juce::AudioBuffer<float> impulse, input;
    bool loaded = false;
};

TEST_F (ReverbAgainstFramework, EqualsUniformEngineOnTheFiveSecondImpulse)
{
    // One reference run serves every pattern: where the blocks are cut must not change the result.
    const auto expected = convolveWithFramework ({ "1024", { frameworkBlock } });
    ASSERT_TRUE (loaded) << "the framework never installed the impulse";

    for (const auto& pattern : blockPatterns())
        EXPECT_LT (largestDifference (expected, convolveWithEngine (impulse, input, pattern)), 1.0e-6f)
            << "blocks " << pattern.name;
}

TEST_F (ReverbAgainstFramework, OneChannelBlocksLeaveTheSecondChannelWhereItWas)
{
    const BlockPattern pattern { "1024, every third one channel", { frameworkBlock }, true };
    // Here the reference has to use the same pattern, since the result depends on which stretches
    // the second channel skips. Its history must pause there, neither advancing nor taking in
    // silence.
    const auto expected = convolveWithFramework (pattern);
    ASSERT_TRUE (loaded) << "the framework never installed the impulse";

    EXPECT_LT (largestDifference (expected, convolveWithEngine (impulse, input, pattern)), 1.0e-6f);
}

//==============================================================================
TEST (ReverbConvolution, PreparingAgainStartsFromSilence)
{
    const auto impulse = makeImpulse (2, 20000, 100, 3);
    const auto input = makeNoise (2, 30000, 9, 0.5f);
    const BlockPattern pattern { "512", { 512 } };

    ReverbConvolution convolution;
    // Prepared for 512 samples, while the fresh engine it is compared with is prepared for 1024.
    // The demand for a zero difference therefore also says that the maximum block size does not
    // alter a single bit.
    convolution.prepare ({ testRate, 512, 2 });
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
    auto earlier = input;
    // Fills the history with sound that would leak into the second run if prepare left anything
    // behind.
    processInBlocks (convolution, earlier, pattern);

    convolution.prepare ({ testRate, 512, 2 });
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
    auto again = input;
    processInBlocks (convolution, again, pattern);

    EXPECT_EQ (largestDifference (again, convolveWithEngine (impulse, input, pattern)), 0.0f);
}

TEST (ReverbConvolution, PreparingAgainKeepsTheImpulseAndForgetsTheHistory)
{
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    // Long enough to pass every position of the engine's rings, where old output could wait.
    const auto impulse = makeImpulse (2, 40000, 100, 5);
    const auto input = makeNoise (2, 140000, 8, 0.5f);
    const BlockPattern pattern { "changing sizes", { 1, 31, 64, 65, 1024, 7, 500 } };

    ReverbConvolution convolution;
    convolution.prepare ({ testRate, 512, 2 });
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
    auto earlier = input;
    processInBlocks (convolution, earlier, pattern);

    // The impulse's partitions stay as they are: preparing only silences what the engine heard.
    long allocations = 0;
    {
        const AllocationCount count;
        convolution.prepare ({ testRate, 1024, 2 });
        allocations = count.count();
    }
    EXPECT_EQ (allocations, 0) << "preparing again rebuilt the impulse";

    auto again = input;
    processInBlocks (convolution, again, pattern);
    EXPECT_EQ (largestDifference (again, convolveWithEngine (impulse, input, pattern)), 0.0f);
}

//==============================================================================
// The engine after its first long blocks, so that every tier has run at least once.
class LoadedReverb : public ::testing::Test
{
protected:
    void SetUp() override { load(); }

    // Separate from SetUp so that a test can change level and start over with a new history.
    void load()
    {
        convolution.prepare ({ testRate, 1024, 2 });
        convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
        // 40000 samples go past tap 32768, where the longest tier begins.
        auto warmUp = makeNoise (2, 40000, 1, level);
        processInBlocks (convolution, warmUp, { "1024", { 1024 } });
    }

    const juce::AudioBuffer<float> impulse = buildReverbImpulse (testRate, 5.0f);
    float level = 0.5f;
    ReverbConvolution convolution;
};

TEST_F (LoadedReverb, ProcessAllocatesNothing)
{
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    // Six seconds outlast the five-second impulse. The signal is reused in place, so each pattern
    // processes the previous one's output.
    auto signal = makeNoise (2, 6 * (int) testRate, 2, 0.5f);
    const auto& patterns = blockPatterns();
    const BlockPattern oneChannel { "one channel every third", { 256 }, true };
    // Counting starts here, after the signal, the shared patterns and the one-channel pattern have
    // allocated their memory.
    const AllocationCount allocations;

    for (const auto& pattern : patterns)
        processInBlocks (convolution, signal, pattern);

    processInBlocks (convolution, signal, oneChannel);

    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (LoadedReverb, OutputIsFiniteAndNeverSubnormal)
{
    // Tiny input makes tiny products: without flushing they would fall below the normal range.
    const struct { const char* name; float level; } levels[] { { "loud", 4.0f }, { "tiny", 1.0e-36f } };

    for (const auto& row : levels)
    {
        // The level is set before loading so that the warm-up noise is as quiet or loud as the
        // test signal; a loud history would hide the tiny products.
        level = row.level;
        load();

        for (const auto& pattern : blockPatterns())
        {
            // The smallest normal float is about 1.2e-38, so a 1.0e-36 input times any factor
            // below about 0.01 would be subnormal.
            auto signal = makeNoise (2, 20000, 4, row.level);
            processInBlocks (convolution, signal, pattern);
            // Bad samples are counted and reported once per pattern, so one fault does not flood
            // the log.
            int bad = 0;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < signal.getNumSamples(); ++i)
                    if (! std::isfinite (signal.getSample (c, i)) || std::fpclassify (signal.getSample (c, i)) == FP_SUBNORMAL)
                        ++bad;

            EXPECT_EQ (bad, 0) << row.name << " input, blocks " << pattern.name;
        }
    }
}
} // namespace

//==============================================================================
namespace
{
// Bursts of noise, or of one value such as a lone denormal, each after a silence of the given length.
struct Burst
{
    int silenceBefore, length;
    bool noise = true;
    float value = 0.0f;
};

juce::AudioBuffer<float> makeBursts (const std::vector<Burst>& bursts)
{
    int total = 0;
    for (const auto& burst : bursts)
        total += burst.silenceBefore + burst.length;

    auto signal = makeNoise (2, total, 31, 0.5f);
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = signal.getWritePointer (c);
        int at = 0;
        for (const auto& burst : bursts)
        {
            std::fill (samples + at, samples + at + burst.silenceBefore, 0.0f);
            at += burst.silenceBefore;
            if (! burst.noise)
                std::fill (samples + at, samples + at + burst.length, burst.value);
            at += burst.length;
        }
    }
    return signal;
}

// Compared as bits, so that a zero of the other sign counts as a difference.
::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "sample " << i << ", channel " << c << ": "
                                                     << juce::String::formatted ("%a against %a", a.getSample (c, i), b.getSample (c, i));
    return ::testing::AssertionSuccess();
}
} // namespace

// Silences of every length around the partitions' periods and the engine's reach, ended by noise,
// by one denormal or by one tiny sample: skipping what is known to be zero changes no bit.
TEST (ReverbConvolution, SkippingSilenceChangesNoSample)
{
    // Every tier, the longest reaching 98304 samples past its last input.
    const auto impulse = makeImpulse (2, 40000, 720, 13);
    const auto input = makeBursts ({ { 0, 3000 }, { 100, 500 }, { 1100, 2000 }, { 9000, 700 }, { 40000, 300 },
                                     { 97000, 400 }, { 99000, 1000 }, { 120000, 1, false, 1.0e-40f },
                                     { 120000, 1, false, 1.0e-30f }, { 120000, 1, false, -0.0f }, { 130000, 5000 }, { 1000, 0 } });

    for (const auto& pattern : blockPatterns())
    {
        ReverbConvolution skipping, computing;
        computing.skipsSilence = false;
        for (auto* convolution : { &skipping, &computing })
        {
            convolution->prepare ({ testRate, 1024, 2 });
            convolution->loadImpulseResponse (juce::AudioBuffer<float> (impulse));
        }

        auto skipped = input, computed = input;
        processInBlocks (skipping, skipped, pattern);
        processInBlocks (computing, computed, pattern);

        EXPECT_TRUE (sameBits (skipped, computed)) << "blocks " << pattern.name;
    }
}

TEST (ReverbConvolution, RestsOnlyOnExactZerosLongerThanItsReach)
{
    const auto impulse = makeImpulse (2, 40000, 720, 13);
    ReverbConvolution convolution;
    convolution.prepare ({ testRate, 1024, 2 });
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
    EXPECT_TRUE (convolution.isAtRest()) << "a prepared engine holds nothing";

    const auto feed = [&] (int numSamples, float value)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, numSamples);
        juce::dsp::AudioBlock<float> audio (block);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
        return block.getMagnitude (0, numSamples);
    };

    struct Row { const char* name; float value; bool rests; };
    const Row rows[] {
        { "a sound", 0.5f, false },
        { "a denormal", 1.0e-40f, false },
        { "a value 600 dB down", 1.0e-30f, false },
        { "a negative zero", -0.0f, true },
    };

    for (const auto& row : rows)
    {
        feed (100000, 0.0f);
        ASSERT_TRUE (convolution.isAtRest()) << row.name;

        feed (1, row.value);
        EXPECT_EQ (convolution.isAtRest(), row.rests) << row.name;

        // The impulse's length plus two of the longest partitions is not yet enough; past the reach it is.
        feed (40000 + 2 * 16384, 0.0f);
        EXPECT_EQ (convolution.isAtRest(), row.rests) << row.name << ", shortly after";
        EXPECT_EQ (feed (60000, 0.0f), 0.0f) << row.name;
        EXPECT_TRUE (convolution.isAtRest()) << row.name << ", past the reach";
    }
}
