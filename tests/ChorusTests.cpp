#include "engine/EnsembleChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Delays are in seconds and rates in hertz. The gains are the constant-power values of pan written
// out as numbers: -0.85 gives an angle of 0.15 * pi / 4 = 0.1178, whose cosine is 0.99307 and sine
// 0.11754.
struct TapLaw { double baseDelay; double rate; float pan; double leftGain; double rightGain; };
constexpr TapLaw tapLaws[] {
    { 0.022, 0.4, -0.85f, 0.99306846, 0.11753738 },
    { 0.025, 0.5, 0.0f, 0.70710677, 0.70710677 },
    { 0.028, 0.6, 0.85f, 0.11753728, 0.99306846 },
};

struct Gain { float left; float right; };

Gain constantPowerGain (float pan)
{
    // Maps pan -1..1 to 0..pi/2, so the squares of the two gains add up to 1; the centre gives
    // 0.7071 on both sides.
    const float angle = (pan + 1.0f) * (juce::MathConstants<float>::pi / 4.0f);
    return { std::cos (angle), std::sin (angle) };
}

// Adds in float and in tap order, because the result feeds an exact comparison and another order
// could round differently.
float summedGain (bool left)
{
    float sum = 0.0f;
    for (const auto& tap : tapLaws)
        sum += left ? constantPowerGain (tap.pan).left : constantPowerGain (tap.pan).right;
    return sum;
}

// The same seed gives the same noise, so a failure can be repeated; samples lie from -1 up to, but
// not including, 1.
juce::AudioBuffer<float> noiseBlock (int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return block;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Shapes are compared first, so that memcmp cannot read past the shorter buffer. The
    // comparison is of bits: 0.0 and -0.0 count as different.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

struct ChorusFixture : public ::testing::Test
{
    void SetUp() override { chorus.prepare (rate); }

    static constexpr double rate = 48000.0;
    EnsembleChorus chorus;
};
} // namespace

TEST (ChorusPrepare, SizesTheLinesForTheRateAndClearsTheHistory)
{
    struct Row { double rate; size_t length; };
    // The lengths equal 0.12 s plus four samples: 48000 * 0.12 + 4 = 5764.
    const Row rows[] { { 44100.0, 5296 }, { 48000.0, 5764 }, { 96000.0, 11524 } };

    for (const auto& row : rows)
    {
        EnsembleChorus chorus;
        // A first run at another rate leaves noise in the lines and moves the index and phases, so
        // the second prepare has something to clear.
        chorus.prepare (44100.0);
        auto block = noiseBlock (2, 700, 3);
        chorus.process (block, 1.0f);

        chorus.prepare (row.rate);
        EXPECT_EQ (chorus.sampleRate, row.rate) << row.rate;
        EXPECT_EQ (chorus.writeIndex, 0) << row.rate;
        for (const auto& line : chorus.delayLines)
        {
            EXPECT_EQ (line.size(), row.length) << row.rate;
            EXPECT_TRUE (std::all_of (line.begin(), line.end(), [] (float x) { return x == 0.0f; })) << row.rate;
        }
        for (auto phase : chorus.lfoPhases)
            EXPECT_EQ (phase, 0.0) << row.rate;
    }
}

TEST_F (ChorusFixture, ConstantInputGainsEveryTapOnceTheLinesHoldIt)
{
    // The taps read the mono sum, so a signal on one side still reaches both.
    struct Row { const char* name; int numChannels; float left; float right; };
    // The left-only row feeds 2 and 0, whose average is the same 1 that the other rows feed, so
    // one wet level serves all three.
    const Row rows[] {
        { "both sides", 2, 1.0f, 1.0f },
        { "left only", 2, 2.0f, 0.0f },
        { "one channel", 1, 1.0f, 1.0f },
    };

    // The shortest delay is 0.022 - 0.0035 = 0.0185 s, about 888 samples, and the longest 0.028 +
    // 0.0035 = 0.0315 s, about 1512. Before the first no tap has reached the input; after the
    // second, plus a sample for interpolation, every tap reads a constant.
    const int silentUntil = (int) (0.0185 * rate);
    const int fullFrom = (int) std::ceil (0.0315 * rate) + 1;
    const float k = 1.0f * 0.75f;
    // Each side sums to about 1.8177, or 1.3633 after the factor 0.75, so an input of 1 on both
    // sides settles near 2.3633.
    const float wetLeft = summedGain (true);
    const float wetRight = summedGain (false);

    for (const auto& row : rows)
    {
        // Without this the lines would still hold the previous row's input and the silent stretch
        // would fail.
        chorus.prepare (rate);
        juce::AudioBuffer<float> block (row.numChannels, 4096);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            block.setSample (0, i, row.left);
            if (row.numChannels > 1)
                block.setSample (1, i, row.right);
        }

        chorus.process (block, 1.0f);

        // One channel takes both sides' wet parts, left first.
        const float expectedLeft = row.numChannels == 1 ? (wetLeft * k + row.left) + wetRight * k : wetLeft * k + row.left;
        const float expectedRight = wetRight * k + row.right;
        for (int i = 0; i < silentUntil; ++i)
        {
            ASSERT_EQ (block.getSample (0, i), row.left) << row.name << ", sample " << i;
            if (row.numChannels > 1)
            {
                ASSERT_EQ (block.getSample (1, i), row.right) << row.name << ", sample " << i;
            }
        }
        for (int i = fullFrom; i < block.getNumSamples(); ++i)
        {
            ASSERT_EQ (block.getSample (0, i), expectedLeft) << row.name << ", sample " << i;
            if (row.numChannels > 1)
            {
                ASSERT_EQ (block.getSample (1, i), expectedRight) << row.name << ", sample " << i;
            }
        }
    }
}

TEST_F (ChorusFixture, AnImpulseReturnsOncePerTapAtItsModulatedDelayWithItsPan)
{
    juce::AudioBuffer<float> block (2, 2048);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    chorus.process (block, 1.0f);

    // Linear interpolation spreads the echo as a triangle around the delay the tap has at that sample.
    auto echo = [] (int i, const TapLaw& tap)
    {
        const double delay = rate * (tap.baseDelay + 0.0035 * std::sin (i * 6.283185307179586 * tap.rate / rate));
        // A delay of 1065.3 samples puts 0.7 of the echo on sample 1065 and 0.3 on 1066; a sample
        // or more away nothing is left.
        return juce::jmax (0.0, 1.0 - std::abs (i - delay));
    };

    int echoSamples = 0;
    // Sample 0 is skipped because it carries the dry impulse, which the model leaves out.
    for (int i = 1; i < block.getNumSamples(); ++i)
    {
        double left = 0.0;
        double right = 0.0;
        for (const auto& tap : tapLaws)
        {
            left += 0.75 * tap.leftGain * echo (i, tap);
            right += 0.75 * tap.rightGain * echo (i, tap);
        }
        ASSERT_NEAR (block.getSample (0, i), left, 1.0e-5) << "sample " << i;
        ASSERT_NEAR (block.getSample (1, i), right, 1.0e-5) << "sample " << i;
        echoSamples += left != 0.0 ? 1 : 0;
    }
    // Three taps with separate delays give at least three non-zero samples, so the loop cannot
    // have passed on silence alone.
    EXPECT_GE (echoSamples, 3);
}

TEST_F (ChorusFixture, AmountZeroLeavesTheBlockButKeepsRecording)
{
    const auto first = noiseBlock (2, 2000, 11);
    const auto second = noiseBlock (2, 2000, 12);

    auto silentFirst = first;
    chorus.process (silentFirst, 0.0f);
    EXPECT_TRUE (sameSamples (silentFirst, first));
    EXPECT_EQ (chorus.writeIndex, 2000);
    // The constant is 2 * pi * 0.4, the first tap's rate in radians per second, so 2000 samples
    // advance it by about 0.1047.
    EXPECT_NEAR (chorus.lfoPhases[0], 2000 * 2.5132741228718345 / rate, 1.0e-9);

    // A later amount finds the same history as a chorus that was heard all along.
    EnsembleChorus heard;
    heard.prepare (rate);
    auto heardFirst = first;
    heard.process (heardFirst, 1.0f);

    auto afterSilence = second;
    auto afterHeard = second;
    chorus.process (afterSilence, 1.0f);
    heard.process (afterHeard, 1.0f);
    EXPECT_TRUE (sameSamples (afterSilence, afterHeard));
    // Guards the line above: two choruses that added nothing would match each other too.
    EXPECT_FALSE (sameSamples (afterSilence, second));
}

TEST_F (ChorusFixture, BlockBoundariesDoNotMatter)
{
    // 6000 samples are more than the 5764 a line holds at this rate, so the write index wraps on
    // the way.
    auto whole = noiseBlock (2, 6000, 21);
    auto pieces = whole;

    chorus.process (whole, 0.8f);

    EnsembleChorus split;
    split.prepare (rate);
    for (int start = 0; start < pieces.getNumSamples(); start += 256)
    {
        // Refers to the samples of pieces rather than copying them, so the result lands there. The
        // last piece is short: 6000 - 23 * 256 = 112.
        juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (256, pieces.getNumSamples() - start));
        split.process (piece, 0.8f);
    }

    EXPECT_TRUE (sameSamples (whole, pieces));
    EXPECT_EQ (split.writeIndex, chorus.writeIndex);
    // Exact equality holds only if the phases add up sample by sample, with no rounding that
    // depends on the block length.
    EXPECT_EQ (split.lfoPhases, chorus.lfoPhases);
}

TEST_F (ChorusFixture, EmptyBlocksAndExtraChannelsStayUntouched)
{
    juce::AudioBuffer<float> empty (2, 0);
    chorus.process (empty, 1.0f);
    EXPECT_EQ (chorus.writeIndex, 0);
    EXPECT_EQ (chorus.lfoPhases[0], 0.0);

    const auto input = noiseBlock (4, 3000, 31);
    auto block = input;
    chorus.process (block, 1.0f);
    for (int c = 2; c < 4; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 3000), 0) << "channel " << c;
    // 3000 samples outlast the longest delay, so channel 1 must have changed; this shows the
    // chorus ran while channels 2 and 3 stayed as they were.
    EXPECT_NE (std::memcmp (block.getReadPointer (1), input.getReadPointer (1), sizeof (float) * 3000), 0);
}

// Silences shorter and longer than the lines, ended by noise, by a lone denormal or by a negative
// zero, in blocks of changing length: leaving out the taps while the lines hold only zeros changes
// no bit of the output and leaves the phases and the write position where they would be.
TEST (ChorusSilence, SkippingChangesNoSampleNorPhase)
{
    constexpr double rate = 48000.0;
    const int lineLength = 4 + (int) (0.12 * rate);
    struct Stretch { int silence, sound; float value; };
    // A value of +0 stands for noise; any other value, -0 included, fills the sound.
    const Stretch stretches[] { { 0, 3000, 0.0f }, { 100, 500, 0.0f }, { lineLength - 1, 700, 0.0f }, { lineLength, 1, 1.0e-40f },
                                { lineLength + 1, 1, -0.0f }, { 20000, 2000, 0.0f }, { 3 * lineLength, 1, 1.0e-30f }, { 9000, 0, 0.0f } };
    const int sizes[] { 1, 31, 64, 256, 1000, 7, 513 };

    struct Row { int numChannels; float amount; };
    for (const auto& row : { Row { 2, 0.8f }, Row { 1, 0.8f }, Row { 2, 0.0f } })
    {
        SCOPED_TRACE (juce::String (row.numChannels) + " channels, amount " + juce::String (row.amount));
        EnsembleChorus skipping, computing;
        computing.skipsSilence = false;
        for (auto* chorus : { &skipping, &computing })
            chorus->prepare (rate);

        int total = 0;
        for (const auto& stretch : stretches)
            total += stretch.silence + stretch.sound;
        auto input = noiseBlock (row.numChannels, total, 41);
        for (int c = 0, at = 0; c < row.numChannels; ++c, at = 0)
            for (const auto& stretch : stretches)
            {
                juce::FloatVectorOperations::clear (input.getWritePointer (c, at), stretch.silence);
                at += stretch.silence;
                if (stretch.value != 0.0f || std::signbit (stretch.value))
                    juce::FloatVectorOperations::fill (input.getWritePointer (c, at), stretch.value, stretch.sound);
                at += stretch.sound;
            }

        auto skipped = input, computed = input;
        bool rested = false;
        for (int start = 0, k = 0; start < total; ++k)
        {
            const int length = juce::jmin (sizes[k % (int) std::size (sizes)], total - start);
            juce::AudioBuffer<float> a (skipped.getArrayOfWritePointers(), row.numChannels, start, length);
            juce::AudioBuffer<float> b (computed.getArrayOfWritePointers(), row.numChannels, start, length);
            skipping.process (a, row.amount);
            computing.process (b, row.amount);
            rested = rested || skipping.zeroRun >= lineLength;
            start += length;
        }

        ASSERT_TRUE (rested) << "the lines never held only zeros";
        EXPECT_TRUE (sameSamples (skipped, computed));
        EXPECT_EQ (skipping.writeIndex, computing.writeIndex);
        EXPECT_EQ (std::memcmp (skipping.lfoPhases.data(), computing.lfoPhases.data(), sizeof (double) * 3), 0);
    }
}
