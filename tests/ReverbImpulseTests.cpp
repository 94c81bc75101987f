#include "engine/ReverbImpulse.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The generator written out from its description, draw by draw, to hold the engine's one against.
juce::AudioBuffer<float> referenceImpulse (double sampleRate, float seconds, juce::Random& random)
{
    // The product is formed in double and then cut, which decides the length by a sample: 0.08f is
    // slightly below 0.08, so at 96000 Hz it gives 7679, where a float product would round up to
    // 7680.
    const int length = (int) ((double) seconds * sampleRate);
    const int preDelay = (int) (sampleRate * 0.015);
    const float rate = (float) sampleRate;

    juce::AudioBuffer<float> out (2, length);
    out.clear();
    for (int c = 0; c < 2; ++c)
    {
        float* x = out.getWritePointer (c);
        for (int k = 0; k < 14; ++k)
        {
            const float u1 = random.nextFloat();
            const int pos = preDelay + (int) (u1 * 0.15f * rate);
            // The second number is drawn only for a reflection that fits. Drawing it before this
            // test would shift every later number and break the match on short lengths.
            if (pos < length)
            {
                const float u2 = random.nextFloat();
                // The weight falls with the draw index, not with the position: 1 for k = 0 and
                // about 0.21 for k = 13. Adding rather than assigning lets two reflections share a
                // sample.
                x[pos] += std::pow (1.0f - (float) k / 14.0f, 0.6f) * ((2.0f * u2 - 1.0f) * 0.8f);
            }
        }

        float s = 0.0f;
        for (int i = preDelay; i < length; ++i)
        {
            const float u = random.nextFloat();
            s = (2.0f * u - 1.0f) * 0.65f + s * 0.35f;
            // The samples are compared exactly, so the grouping of these float operations matters;
            // an algebraically equal form could differ in the last bit.
            x[i] += std::exp (((float) i * -2.5f) / (float) length) * s * 0.55f;
        }
    }
    return out;
}

// "" when equal, otherwise where the two first part.
std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Unequal sizes end the comparison here, which keeps the indices below valid for both buffers.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "different sizes";
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return "channel " + std::to_string (c) + ", sample " + std::to_string (i) + ": "
                       + std::to_string (a.getSample (c, i)) + " against " + std::to_string (b.getSample (c, i));
    return {};
}
} // namespace

TEST (ReverbImpulse, FollowsTheDrawOrderSampleForSample)
{
    // The short lengths drop some reflections, and a dropped one makes no second draw.
    struct Row { double rate; float seconds; juce::int64 seed; };
    // In the third row the length is 2400 samples and the pre-delay 720, while reflections may
    // land up to about 7200 samples later, so positions from 2400 on are dropped.
    const Row rows[] {
        { 44100.0, 5.0f, 1234 },
        { 48000.0, 0.5f, 99 },
        { 48000.0, 0.05f, 7 },
        { 96000.0, 0.08f, 4242 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.seconds) + " s");
        juce::Random engineRandom (row.seed);
        juce::Random referenceRandom (row.seed);

        const auto impulse = buildReverbImpulse (row.rate, row.seconds, engineRandom);
        const auto expected = referenceImpulse (row.rate, row.seconds, referenceRandom);

        EXPECT_EQ (impulse.getNumChannels(), 2);
        EXPECT_EQ (impulse.getNumSamples(), expected.getNumSamples());
        EXPECT_EQ (firstDifference (impulse, expected), "");
        // Equal samples cannot reveal a surplus draw made after the last sample; the seeds can.
        EXPECT_EQ (engineRandom.getSeed(), referenceRandom.getSeed()) << "a different number of draws";
    }
}

TEST (ReverbImpulse, LengthsPreDelayAndDecayBound)
{
    struct Row { double rate; int length; int preDelay; };
    const Row rows[] { { 44100.0, 220500, 661 }, { 48000.0, 240000, 720 }, { 96000.0, 480000, 1440 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz");
        const auto impulse = buildReverbImpulse (row.rate, 5.0f);
        ASSERT_EQ (impulse.getNumChannels(), 2);
        ASSERT_EQ (impulse.getNumSamples(), row.length);

        // At 44100 Hz the reflections cover about 6615 samples after the 661 of pre-delay, so the
        // noise-only part is taken from sample 7276.
        const int reflectionsEnd = row.preDelay + (int) (0.15 * row.rate);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = impulse.getReadPointer (c);
            for (int i = 0; i < row.preDelay; ++i)
                ASSERT_EQ (x[i], 0.0f) << "channel " << c << ", sample " << i;
            EXPECT_NE (x[row.preDelay], 0.0f) << "channel " << c;

            // The smoothed noise stays within 0.65 / (1 - 0.35) = 1, so past the reflections
            // only the envelope bounds a sample.
            float largestLate = 0.0f;
            for (int i = reflectionsEnd; i < row.length; ++i)
            {
                const float bound = std::exp (-2.5f * (float) i / (float) row.length) * 0.55f * 1.000001f;
                ASSERT_LE (std::abs (x[i]), bound) << "channel " << c << ", sample " << i;
                largestLate = juce::jmax (largestLate, std::abs (x[i]));
            }
            // A silent buffer would pass the upper bound above, so the late part must also reach a
            // minimum level.
            EXPECT_GT (largestLate, 0.1f) << "channel " << c;

            // The envelope falls to exp (-2) over the last second.
            const auto oneSecond = (int) row.rate;
            const float firstSecond = juce::FloatVectorOperations::findMaximum (x + reflectionsEnd, oneSecond);
            const float lastSecond = juce::FloatVectorOperations::findMaximum (x + row.length - oneSecond, oneSecond);
            // The envelope is near 0.92 where the first window starts and 0.135 where the last one
            // does, a ratio of about 0.15. The limit of 0.3 leaves room for random peaks.
            EXPECT_LT (lastSecond, 0.3f * firstSecond) << "channel " << c;
            EXPECT_GT (lastSecond, 0.0f) << "channel " << c;
        }

        EXPECT_NE (std::memcmp (impulse.getReadPointer (0), impulse.getReadPointer (1), sizeof (float) * (size_t) row.length), 0);
    }
}

TEST (ReverbImpulse, EveryCallDrawsANewImpulse)
{
    const auto first = buildReverbImpulse (44100.0, 1.0f);
    const auto second = buildReverbImpulse (44100.0, 1.0f);
    EXPECT_NE (firstDifference (first, second), "");
}

TEST (ReverbImpulse, TooShortForThePreDelayIsSilentAndZeroIsEmpty)
{
    juce::Random random (5);
    // 0.0078125 is 1/128 and exact in binary, so the length is exactly 375 samples, short of the
    // 720 of pre-delay.
    const auto silent = buildReverbImpulse (48000.0, 0.0078125f, random);
    ASSERT_EQ (silent.getNumSamples(), 375);
    EXPECT_EQ (silent.getMagnitude (0, 375), 0.0f);

    // Every reflection is dropped, each after its one position draw.
    juce::Random expected (5);
    // Two channels of 14 reflections make 28 draws; the noise loop starts past the end and draws
    // nothing.
    for (int draw = 0; draw < 28; ++draw)
        expected.nextFloat();
    EXPECT_EQ (random.getSeed(), expected.getSeed());

    EXPECT_EQ (buildReverbImpulse (48000.0, 0.0f).getNumSamples(), 0);
}

TEST (ReverbImpulse, TheProcessorsReverbRingsAfterTheFirstNote)
{
    TalvoAudioProcessor processor;
    const std::pair<const char*, float> settings[] {
        { "reverb", 1.0f }, { "ensemble", 0.0f }, { "r", 0.05f }, { "levA", 0.0f }, { "levB", 0.0f },
        { "noise", 0.0f }, { "flutter", 0.0f }, { "song", 0.0f }, { "bloom", 0.0f }, { "sub", 0.0f },
    };
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.paramState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (44100.0, block);
    processor.prepareToPlay (44100.0, block);
    juce::AudioBuffer<float> buffer (2, block);

    auto render = [&] (juce::MidiBuffer midi = {}) { processor.processBlock (buffer, midi); return buffer.getMagnitude (0, block); };
    auto anyVoiceActive = [&] { return std::any_of (processor.voiceList.begin(), processor.voiceList.end(),
                                                    [] (auto* voice) { return voice->isVoiceActive(); }); };

    // prepareToPlay installs the impulse before it returns, so the very first note leaves a tail;
    // a plain pass-through would leave nothing once the note has gone.
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    render (on);
    for (int i = 0; i < 4; ++i)
        render();

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    render (off);
    for (int i = 0; i < 200 && anyVoiceActive(); ++i)
        render();
    ASSERT_FALSE (anyVoiceActive());

    render();
    float tail = 0.0f;
    for (int i = 0; i < 8; ++i)
        tail = juce::jmax (tail, render());
    EXPECT_GT (tail, 1.0e-3f) << "no reverb tail after the first note";
}
