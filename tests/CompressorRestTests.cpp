#include "engine/CompressorRest.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

// The framework's compressor keeps its envelope to itself. Its envelope follower is the framework's
// ballistics filter, which does show each value: driven with the same settings and samples, it is the
// envelope that the rest must know to be exactly zero.
namespace
{
struct EnvelopeModel
{
    EnvelopeModel (double rate, int block)
    {
        filter.prepare ({ rate, (juce::uint32) block, 2 });
        filter.setAttackTime (3.0f);
        filter.setReleaseTime (250.0f);
    }

    void process (const juce::AudioBuffer<float>& block)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                envelope[(size_t) c] = filter.processSample (c, block.getSample (c, i));
    }

    bool isExactlyZero() const
    {
        return std::all_of (envelope.begin(), envelope.end(), [] (float value)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits == 0;
        });
    }

    juce::dsp::BallisticsFilter<float> filter;
    std::array<float, 2> envelope {};
};

juce::AudioBuffer<float> loudBlock (int numChannels, int numSamples, float peak)
{
    juce::Random random (3);
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, peak * (2.0f * random.nextFloat() - 1.0f));
    block.setSample (0, numSamples / 2, peak);
    return block;
}
} // namespace

TEST (CompressorRest, RestsOnlyOnceTheEnvelopeIsExactlyZeroAndSoonAfter)
{
    const juce::ScopedNoDenormals flushed;

    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 32, 1024 })
            for (float peak : { 0.001f, 0.5f, 4.0f, 1.0e30f })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block) + ", peak " + juce::String (peak));
                EnvelopeModel model (rate, block);
                CompressorRest rest;
                rest.prepare (rate, 250.0f);

                const auto loud = loudBlock (2, block, peak);
                for (int k = 0; k < 10; ++k)
                {
                    ASSERT_FALSE (rest.passesUnchanged (loud));
                    model.process (loud);
                }

                juce::AudioBuffer<float> silence (2, block);
                silence.clear();
                int zeroSince = -1, restSince = -1;
                for (int k = 0; k < (int) (20.0 * rate) / block && restSince < 0; ++k)
                {
                    if (rest.passesUnchanged (silence))
                    {
                        restSince = k;
                        ASSERT_TRUE (model.isExactlyZero()) << "rested on an envelope of " << model.envelope[0];
                    }
                    if (zeroSince < 0 && model.isExactlyZero())
                        zeroSince = k;
                    model.process (silence);
                }

                ASSERT_GE (restSince, 0) << "never rested";
                // The bound loses less than 0.05 s to the true decay.
                EXPECT_LE ((restSince - zeroSince) * block, (int) (0.05 * rate) + block);

                // Resting, a block of zeros leaves the envelope at zero.
                model.process (silence);
                EXPECT_TRUE (model.isExactlyZero());
                EXPECT_TRUE (rest.isResting());
            }
}

TEST (CompressorRest, NeverRestsWhileTheEnvelopeMightNotBeZero)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    struct Row
    {
        const char* name;
        float lastSample;
        int silentChannels;
        bool flushing;
    };
    const Row rows[] {
        { "after a NaN", nan, 2, true },
        { "after an infinity", infinity, 2, true },
        { "while only the first channel hears the silence", 0.5f, 1, true },
        { "while denormals are kept, so the envelope stops at the smallest one", 0.5f, 2, false },
    };

    for (const auto& row : rows)
    {
        const bool wasFlushing = juce::FloatVectorOperations::areDenormalsDisabled();
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (row.flushing);

        EnvelopeModel model (rate, block);
        CompressorRest rest;
        rest.prepare (rate, 250.0f);

        auto loud = loudBlock (2, block, 0.5f);
        loud.setSample (0, block - 1, row.lastSample);
        EXPECT_FALSE (rest.passesUnchanged (loud)) << row.name;
        model.process (loud);

        juce::AudioBuffer<float> silence (row.silentChannels, block);
        silence.clear();
        bool rested = false;
        for (int k = 0; k < (int) (20.0 * rate) / block; ++k)
        {
            rested = rested || rest.passesUnchanged (silence);
            model.process (silence);
        }

        juce::FloatVectorOperations::disableDenormalisedNumberSupport (wasFlushing);
        EXPECT_FALSE (model.isExactlyZero()) << row.name << ": the envelope should not have reached zero";
        EXPECT_FALSE (rested) << row.name;
    }
}
