#include "AllocationCounter.h"
#include "AudioThreadCall.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Movement
{
    // The fixed seed makes a failing block repeatable. Parameters and events draw from the same
    // sequence, so changing the order or number of draws changes every later block.
    juce::Random random { 17 };

    // Every parameter to a fresh value, through the store as the editor or a host would.
    void moveEveryParameter (TalvoAudioProcessor& processor, int block)
    {
        // Blocks 5, 22, 39 and so on put all parameters at 0, blocks 11, 28, 45 and so on at 1;
        // otherwise each parameter gets its own random value.
        for (auto* parameter : processor.getParameters())
        {
            // Now and then the ends of every range, where limits and clamps bite.
            const float value = block % 17 == 5 ? 0.0f : block % 17 == 11 ? 1.0f : random.nextFloat();
            parameter->setValueNotifyingHost (value);
        }
    }

    juce::MidiBuffer events (int block, int blockSize)
    {
        juce::MidiBuffer midi;
        const auto at = [&] { return random.nextInt (blockSize); };
        // Eight notes from 48 to 69, one sample apart, fill all the voices at the start. The first
        // block must therefore hold at least eight samples.
        if (block == 0)
            for (int k = 0; k < 8; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * k, 0.3f + 0.08f * (float) k), k);
        if (block % 9 == 4)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (60), random.nextFloat()), at());
        if (block % 13 == 7)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * random.nextInt (8)), at());
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), at());
        midi.addEvent (juce::MidiMessage::aftertouchChange (1, 48 + 3 * random.nextInt (8), random.nextInt (128)), at());
        // Controller 64 is the sustain pedal: down at block 30, up at 61, down again at 92, so
        // note-offs also arrive while notes are held.
        if (block % 31 == 30)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 62 == 30 ? 127 : 0), at());
        return midi;
    }
};

void expectCleanSamples (const juce::AudioBuffer<float>& buffer, int block)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (c, i);
            ASSERT_TRUE (std::isfinite (x)) << "block " << block << ", channel " << c << ", sample " << i;
            ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL) << "block " << block << ", channel " << c << ", sample " << i;
        }
}
} // namespace

TEST (RealTime, TheAudioThreadAllocatesNothingWithEveryParameterMoving)
{
    // If the counter is not installed, the count proves nothing.
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    struct Row { double rate; int maximumBlock; };
    for (const auto& row : { Row { 44100.0, 512 }, Row { 96000.0, 256 } })
    {
        TalvoAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (row.rate, row.maximumBlock);
        processor.prepareToPlay (row.rate, row.maximumBlock);
        Movement movement;

        // Hosts hand over blocks of any length up to the prepared one.
        const int sizes[] { row.maximumBlock, 1, 100, row.maximumBlock - 1, 32, 33 };
        int sounding = 0;
        for (int block = 0; block < 300; ++block)
        {
            const int n = sizes[block % 6];
            juce::AudioBuffer<float> buffer (2, n);
            movement.moveEveryParameter (processor, block);
            auto midi = movement.events (block, n);

            long allocations = 0;
            {
                // The counter's scope holds only processBlock. The buffer, the MIDI and the
                // parameter changes come before it, and the assertion, whose message may allocate,
                // comes after.
                const AllocationCount count;
                processor.processBlock (buffer, midi);
                allocations = count.count();
            }
            ASSERT_EQ (allocations, 0) << row.rate << " Hz, block " << block << " of " << n;
            expectCleanSamples (buffer, block);

            int active = 0;
            for (auto* voice : processor.voiceList)
                active += voice->isVoiceActive() ? 1 : 0;
            sounding = juce::jmax (sounding, active);
        }
        // Guards against an empty success: at some block all eight voices must have been active
        // together.
        EXPECT_EQ (sounding, 8) << row.rate << " Hz: all eight voices sounded";
    }
}

TEST (RealTime, TheAudioThreadDoesNotWaitForTheEditorsScopeCopy)
{
    auto call = std::make_unique<AudioThreadCall>();
    auto* processor = &call->processor;
    processor->setRateAndBufferSizeDetails (44100.0, 256);
    processor->prepareToPlay (44100.0, 256);
    call->midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);

    {
        // The editor, part way through copying the rings.
        const juce::SpinLock::ScopedLockType editorCopy (processor->scopeRing.ringLock);
        ASSERT_TRUE (returnsWithin (std::chrono::seconds (10), call)) << "processBlock waited for the scope lock";
    }

    // That block's scope write was skipped; its level still reached the editor.
    const int n = call->buffer.getNumSamples();
    ASSERT_GT (call->buffer.getMagnitude (0, n), 0.0f);
    EXPECT_EQ (processor->outputLevel.load(), call->buffer.getMagnitude (0, n));
    EXPECT_EQ (processor->scopeRing.ringIndex, 0);
    for (const auto* ring : { processor->scopeRing.leftRing, processor->scopeRing.rightRing })
        EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (ring, ScopeRing::size), juce::Range<float>())
            << "the rings changed while the editor held them";

    // The next block, with the lock free again, reaches the rings.
    call->midi.clear();
    ASSERT_TRUE (returnsWithin (std::chrono::seconds (10), call));
    EXPECT_EQ (processor->scopeRing.ringIndex, n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (processor->scopeRing.leftRing[i], call->buffer.getSample (0, i)) << i;
        ASSERT_EQ (processor->scopeRing.rightRing[i], call->buffer.getSample (1, i)) << i;
    }
}

TEST (RealTime, TheAudioThreadAllocatesNothingFallingIdleAndWakingUp)
{
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    TalvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    const auto chordAndRelease = [&]
    {
        juce::MidiBuffer chord, release;
        for (int note : { 48, 55, 60, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 10);
        release.addEvent (juce::MidiMessage::allNotesOff (1), 10);
        chord.ensureSize (1024);
        release.ensureSize (1024);

        const AllocationCount count;
        processor.processBlock (buffer, chord);
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer none;
            processor.processBlock (buffer, none);
        }
        processor.processBlock (buffer, release);
        return count.count();
    };

    EXPECT_EQ (chordAndRelease(), 0) << "waking from the prepared rest";

    long allocations = 0;
    int blocks = 0;
    {
        const AllocationCount count;
        juce::MidiBuffer none;
        for (; blocks < 20 * 48000 / 256 && ! (processor.reverbConvolution.isAtRest() && processor.compressorRest.isResting()); ++blocks)
            processor.processBlock (buffer, none);
        allocations = count.count();
    }
    ASSERT_LT (blocks, 20 * 48000 / 256) << "never came to rest";
    EXPECT_EQ (allocations, 0) << "falling idle";

    EXPECT_EQ (chordAndRelease(), 0) << "waking up after the tail";
}
