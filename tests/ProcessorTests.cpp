#include "AudioThreadCall.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
void setParameter (TalvoAudioProcessor& processor, const char* id, float realValue)
{
    // The store takes normalised values, so the real value goes through the parameter's own range
    // first. The id must exist, since the pointer is used directly.
    auto* parameter = processor.paramState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Only the hull sine sounds, so two processors given the same notes render the same samples.
void makeDeterministic (TalvoAudioProcessor& processor)
{
    for (auto* id : { "levA", "levB", "noise", "flutter", "song", "bloom", "sub" })
        setParameter (processor, id, 0.0f);
}

juce::MidiBuffer noteOn (int note, int samplePosition)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), samplePosition);
    return midi;
}

// Each test gets its own processor, so no voices, gains or ring contents carry over from another
// test.
struct ProcessorFixture : public ::testing::Test
{
    void prepare (double rate, int block)
    {
        // Mirrors the host's order: the rate and block size are recorded on the processor before
        // prepareToPlay runs.
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    // The MIDI buffer is taken by value because processBlock needs one it may modify; the caller's
    // events stay as they were.
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {})
    {
        processor.processBlock (buffer, midi);
    }

    TalvoAudioProcessor processor;
};
} // namespace

TEST_F (ProcessorFixture, AnswersTheHostsQuestions)
{
    EXPECT_EQ (processor.getName(), "Talvo");
    EXPECT_EQ (processor.getTailLengthSeconds(), 30.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Hosts list the one program by name and show a blank entry for an empty one.
    EXPECT_EQ (processor.getProgramName (0), "Default");
    for (int index : { -1, 1, 5 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.synth.getNumVoices(), 8);
    EXPECT_EQ (processor.voiceList.size(), 8u);
    EXPECT_EQ (processor.synth.getNumSounds(), 1);
    EXPECT_TRUE (processor.synth.isNoteStealingEnabled());
}

TEST_F (ProcessorFixture, AcceptsOnlyAStereoOutput)
{
    struct Row { juce::AudioChannelSet output; bool expected; const char* name; };
    const Row rows[] {
        { juce::AudioChannelSet::stereo(), true, "stereo" },
        { juce::AudioChannelSet::mono(), false, "mono" },
        { juce::AudioChannelSet::disabled(), false, "disabled" },
        { juce::AudioChannelSet::create5point1(), false, "5.1" },
        { juce::AudioChannelSet::quadraphonic(), false, "quad" },
    };

    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        // No input bus is added, so each row varies the output alone.
        layout.outputBuses.add (row.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), row.expected) << row.name;
    }
}

TEST (ProcessorGains, RampToTheirTargetsOverFiftyMilliseconds)
{
    struct Row { float reverb; float out; float dry; float wet; float output; };
    // The targets follow from the two parameters: dry is 1 - 0.6 * reverb, wet is 2.4 * reverb and
    // output is 0.6 * out. For reverb 0.22 and out 0.75 that gives 0.868, 0.528 and 0.45.
    const Row rows[] {
        { 0.22f, 0.75f, 0.868f, 0.528f, 0.45f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.6f },
        { 1.0f, 0.0f, 0.4f, 2.4f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("reverb ") + juce::String (row.reverb) + ", out " + juce::String (row.out));
        TalvoAudioProcessor processor;
        setParameter (processor, "reverb", row.reverb);
        setParameter (processor, "out", row.out);
        processor.setRateAndBufferSizeDetails (44100.0, 1024);
        processor.prepareToPlay (44100.0, 1024);

        juce::AudioBuffer<float> buffer (2, 1000);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // The starting values 0.7, 0.56 and 0.45 are the same for each row, so the parameters set
        // before prepareToPlay act as ramp targets and do not move the start.
        const std::pair<juce::SmoothedValue<float>*, std::pair<float, float>> gains[] {
            { &processor.dryGain, { 0.7f, row.dry } },
            { &processor.wetGain, { 0.56f, row.wet } },
            { &processor.outGain, { 0.45f, row.output } },
        };
        for (const auto& [gain, startAndTarget] : gains)
        {
            const auto [start, target] = startAndTarget;
            EXPECT_NEAR (gain->getTargetValue(), target, 1.0e-6f);
            // Fifty milliseconds at 44100 Hz is 2205 samples. After 1000 of them the first row's
            // dry gain is 0.7 + 0.168 * 1000 / 2205, about 0.776.
            EXPECT_NEAR (gain->getCurrentValue(), start + (target - start) * 1000.0f / 2205.0f, 1.0e-4f);
            EXPECT_TRUE (gain->isSmoothing());
        }

        // 1000 + 1205 is exactly 2205, so the ramps must end on this block's last sample. The
        // block is also longer than the prepared 1024, and the gains must still advance once per
        // sample.
        juce::AudioBuffer<float> rest (2, 1205);
        processor.processBlock (rest, midi);
        for (const auto& entry : gains)
        {
            EXPECT_FALSE (entry.first->isSmoothing());
            EXPECT_EQ (entry.first->getCurrentValue(), entry.first->getTargetValue());
        }
    }
}

TEST_F (ProcessorFixture, ZeroOutputEndsSilent)
{
    setParameter (processor, "out", 0.0f);
    prepare (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    render (buffer, noteOn (60, 0));
    // With the first block this makes 4608 samples, well past the 2205-sample ramp down to zero.
    // The note is still held and the buffer still contains the previous block, so exact silence
    // needs both a zero gain and a full overwrite.
    for (int block = 0; block < 8; ++block)
        render (buffer);

    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST_F (ProcessorFixture, AnEmptyBlockChangesNothingTheEditorSees)
{
    prepare (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 300);
    render (buffer, noteOn (60, 0));
    const float level = processor.outputLevel.load();
    const int index = processor.scopeRing.ringIndex;
    const float gain = processor.outGain.getCurrentValue();
    // Without a sounding note the level comparison below could pass as zero against zero.
    ASSERT_GT (level, 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    render (empty);

    // An empty block has no peak to measure; the last level must stand instead of dropping to
    // zero, and neither the ring nor the ramp may advance.
    EXPECT_EQ (processor.outputLevel.load(), level);
    EXPECT_EQ (processor.scopeRing.ringIndex, index);
    EXPECT_EQ (processor.outGain.getCurrentValue(), gain);
}

TEST_F (ProcessorFixture, ScopeRingKeepsTheLastSamplesInRingOrder)
{
    prepare (44100.0, 1024);
    juce::AudioBuffer<float> buffer (2, 1000);
    render (buffer, noteOn (64, 0));

    // The index is the next slot to write: 1000 samples wrap once and leave it at 488.
    EXPECT_EQ (processor.scopeRing.ringIndex, 1000 % 512);
    EXPECT_EQ (processor.outputLevel.load(), buffer.getMagnitude (0, 1000));
    ASSERT_GT (processor.outputLevel.load(), 0.0f);
    // Only the newest 512 samples survive. Sample 488 is the oldest and sits in slot 488, while
    // sample 999 sits in slot 487, just before the write index.
    for (int i = 1000 - 512; i < 1000; ++i)
    {
        ASSERT_EQ (processor.scopeRing.leftRing[i % 512], buffer.getSample (0, i)) << i;
        ASSERT_EQ (processor.scopeRing.rightRing[i % 512], buffer.getSample (1, i)) << i;
    }
}

TEST_F (ProcessorFixture, OneChannelBlockFillsBothRings)
{
    prepare (44100.0, 512);
    // The processor has a stereo output, yet a buffer with one channel must still be accepted, and
    // its samples go to the right ring as well.
    juce::AudioBuffer<float> buffer (1, 512);
    render (buffer, noteOn (64, 0));

    ASSERT_GT (processor.outputLevel.load(), 0.0f);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (processor.scopeRing.leftRing[i], buffer.getSample (0, i)) << i;
        ASSERT_EQ (processor.scopeRing.rightRing[i], buffer.getSample (0, i)) << i;
    }
}

TEST_F (ProcessorFixture, PrepareClearsTheReadOuts)
{
    prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 400);
    render (buffer, noteOn (60, 0));
    // Proves there was something to clear before the second prepare.
    ASSERT_GT (processor.outputLevel.load(), 0.0f);

    prepare (48000.0, 512);

    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_EQ (processor.scopeRing.ringIndex, 0);
    for (int i = 0; i < ScopeRing::size; ++i)
    {
        ASSERT_EQ (processor.scopeRing.leftRing[i], 0.0f) << i;
        ASSERT_EQ (processor.scopeRing.rightRing[i], 0.0f) << i;
    }
}

TEST_F (ProcessorFixture, PreparingAgainStartsFromSilence)
{
    setParameter (processor, "reverb", 1.0f);
    setParameter (processor, "ensemble", 1.0f);
    setParameter (processor, "r", 0.05f);
    prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer chord;
    for (int note : { 48, 55, 60, 64 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    render (buffer, chord);
    for (int block = 0; block < 20; ++block)
        render (buffer);

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    render (buffer, release);
    for (int block = 0; block < 100 && std::any_of (processor.voiceList.begin(), processor.voiceList.end(),
                                                    [] (auto* voice) { return voice->isVoiceActive(); }); ++block)
        render (buffer);
    render (buffer);
    ASSERT_GT (buffer.getMagnitude (0, 512), 1.0e-3f) << "the reverb should still ring";

    // Neither the reverb's nor the chorus's history survives a preparation.
    prepare (44100.0, 512);
    for (int block = 0; block < 20; ++block)
    {
        render (buffer);
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "block " << block;
    }
}

TEST (ProcessorLongBlocks, ALongBlockSoundsAsItsPreparedPieces)
{
    TalvoAudioProcessor whole, pieces;
    for (auto* processor : { &whole, &pieces })
    {
        makeDeterministic (*processor);
        // Keeps the wet gain's target at zero. With the parameter above zero, the gain silenced
        // below would ramp up again and let the two different impulses into the comparison.
        setParameter (*processor, "reverb", 0.0f);
        processor->setRateAndBufferSizeDetails (44100.0, 512);
        processor->prepareToPlay (44100.0, 512);
        // Each processor draws its own impulse: keep the wet path silent from the first sample.
        processor->wetGain.setCurrentAndTargetValue (0.0f);
    }

    juce::MidiBuffer midi;
    // The events fall in the first, third and sixth 512-sample pieces, none on a boundary, so a
    // long block that applies MIDI at the wrong offset shows up.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.7f), 1500);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 3000);

    juce::AudioBuffer<float> longBlock (2, 4096);
    whole.processBlock (longBlock, midi);

    juce::AudioBuffer<float> expected (2, 4096);
    for (int start = 0; start < 4096; start += 512)
    {
        juce::AudioBuffer<float> piece (2, 512);
        juce::MidiBuffer pieceMidi;
        // Copies the events of this piece and shifts them to its start: the note at 1500 lands at
        // 1500 - 1024 = 476 in the third piece.
        pieceMidi.addEvents (midi, start, 512, -start);
        pieces.processBlock (piece, pieceMidi);
        for (int c = 0; c < 2; ++c)
            expected.copyFrom (c, start, piece, c, 0, 512);
    }

    ASSERT_GT (longBlock.getMagnitude (0, 4096), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (longBlock.getSample (c, i), expected.getSample (c, i), 1.0e-6f) << c << ", " << i;

    EXPECT_EQ (whole.outputLevel.load(), longBlock.getMagnitude (0, 4096));
    // 4096 is a multiple of 512, so the index returns to zero.
    EXPECT_EQ (whole.scopeRing.ringIndex, 4096 % 512);
}

TEST (ProcessorRates, APrepareWithoutTheHostRateStillSounds)
{
    // Some callers prepare without telling the processor its rate first.
    TalvoAudioProcessor processor;
    // getSampleRate() still returns zero here, so the engine has to work from the argument. A
    // division by the stored rate would show up as non-finite samples below.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock (buffer, midi);
        // The note must start once; left in place, it would be sent again with each block.
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << ", sample " << i;
        // Keeps the loudest of all twenty blocks, so a slow attack does not fail the test.
        peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
    }
    EXPECT_GT (peak, 0.0f);
}

TEST (ProcessorUnprepared, ABlockBeforePreparationComesBackSilentAtOnce)
{
    // The VST3 client lets a host process before it activates the plug-in.
    auto call = std::make_unique<AudioThreadCall>();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (call->buffer.getWritePointer (c), 0.5f, call->buffer.getNumSamples());
    call->midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    ASSERT_TRUE (returnsWithin (std::chrono::seconds (10), call)) << "processBlock before prepareToPlay never returned";

    auto& processor = call->processor;
    EXPECT_EQ (call->buffer.getMagnitude (0, call->buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
    EXPECT_EQ (processor.scopeRing.ringIndex, 0);
    for (auto* voice : processor.voiceList)
        EXPECT_FALSE (voice->isVoiceActive()) << "the note before preparation was played";
}

TEST (ProcessorUnprepared, AMaximumBlockBelowOnePreparesAsOne)
{
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    for (const int maximumBlock : { 0, -1, -512 })
    {
        SCOPED_TRACE ("maximum block " + juce::String (maximumBlock));
        auto call = std::make_unique<AudioThreadCall>();
        call->processor.setRateAndBufferSizeDetails (44100.0, maximumBlock);
        EXPECT_NO_THROW (call->processor.prepareToPlay (44100.0, maximumBlock));

        // Blocks of any length then pass one sample at a time, in buffers that were sized up front.
        call->midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        ASSERT_TRUE (returnsWithin (std::chrono::seconds (10), call)) << "processBlock never returned";

        const auto& buffer = call->buffer;
        EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
        EXPECT_EQ (call->processor.outputLevel.load(), buffer.getMagnitude (0, buffer.getNumSamples()));
        EXPECT_EQ (call->processor.scopeRing.ringIndex, buffer.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << ", " << i;
        EXPECT_EQ (call->allocations, 0) << "buffers grew on the audio thread";
    }
}

namespace
{
constexpr double chainRate = 44100.0;
constexpr int chainBlock = 512;

// Block after block into one stretch of output, with the events of each block given by its number.
using Events = std::function<juce::MidiBuffer (int block)>;

juce::AudioBuffer<float> renderStretch (TalvoAudioProcessor& processor, int numBlocks, const Events& events)
{
    juce::AudioBuffer<float> output (2, numBlocks * chainBlock);
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), 2, block * chainBlock, chainBlock);
        auto midi = events (block);
        processor.processBlock (piece, midi);
    }
    return output;
}

void prepareAndSettle (TalvoAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (chainRate, chainBlock);
    processor.prepareToPlay (chainRate, chainBlock);

    // Past the gains' 50 ms ramps from their starting values, so that they stand at their targets.
    juce::AudioBuffer<float> silence (2, chainBlock);
    juce::MidiBuffer none;
    for (int block = 0; block < 10; ++block)
        processor.processBlock (silence, none);
}
} // namespace

// With the compressor's threshold out of reach the processor gives the chain's output before
// compression; the framework's compressor at -9 dB, 12:1, 3 ms and 250 ms must turn that into
// what the processor gives, so nothing may follow the compressor, nor may it come earlier.
TEST (ProcessorChain, TheCompressorActsLastWithItsSettings)
{
    TalvoAudioProcessor compressed, uncompressed;
    for (auto* processor : { &compressed, &uncompressed })
    {
        makeDeterministic (*processor);
        setParameter (*processor, "hull", 1.0f);
        setParameter (*processor, "reverb", 0.0f);
        setParameter (*processor, "out", 1.0f);
        prepareAndSettle (*processor);
    }
    uncompressed.outputCompressor.setThreshold (100.0f);

    // A loud chord, held.
    const Events chord = [] (int block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : { 36, 43, 48, 55, 60, 64, 67, 72 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        return midi;
    };
    constexpr int numBlocks = 40;
    const auto before = renderStretch (uncompressed, numBlocks, chord);
    const auto after = renderStretch (compressed, numBlocks, chord);

    juce::dsp::Compressor<float> reference;
    reference.prepare ({ chainRate, (juce::uint32) chainBlock, 2 });
    reference.setThreshold (-9.0f);
    reference.setRatio (12.0f);
    reference.setAttack (3.0f);
    reference.setRelease (250.0f);
    auto expected = before;
    for (int block = 0; block < numBlocks; ++block)
    {
        auto audio = juce::dsp::AudioBlock<float> (expected).getSubBlock ((size_t) (block * chainBlock), (size_t) chainBlock);
        reference.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }

    // The settled chord: far over full scale before the compressor, held near its threshold after it.
    const int length = numBlocks * chainBlock;
    ASSERT_GT (before.getMagnitude (length / 2, length / 2), 1.5f);
    EXPECT_LT (after.getMagnitude (length / 2, length / 2), 0.6f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (after.getSample (c, i), expected.getSample (c, i), 1.0e-6f) << "channel " << c << ", sample " << i;
}

// An impulse of a single tap makes the reverb copy an echo of what the reverb was given. The
// echo must be the chorused block, chorus modulation and all, scaled only by the wet against
// the dry gain: then the chorus ran before the copy, and the copy joined before the output gain.
TEST (ProcessorChain, TheReverbHearsTheChorusedBlockBeforeTheOutputGain)
{
    TalvoAudioProcessor processor;
    makeDeterministic (processor);
    setParameter (processor, "hull", 1.0f);
    setParameter (processor, "ensemble", 1.0f);
    setParameter (processor, "reverb", 1.0f);
    setParameter (processor, "out", 0.5f);
    setParameter (processor, "r", 0.05f);
    prepareAndSettle (processor);

    // Long enough for the note, its release and the chorus taps to have passed.
    const int echoDelay = 35 * chainBlock;
    juce::AudioBuffer<float> singleTap (2, echoDelay + 1);
    singleTap.clear();
    for (int c = 0; c < 2; ++c)
        singleTap.setSample (c, echoDelay, 1.0f);
    processor.reverbConvolution.loadImpulseResponse (std::move (singleTap));

    const Events shortNote = [] (int block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.6f), 0);
        if (block == 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        return midi;
    };
    const auto output = renderStretch (processor, 2 * echoDelay / chainBlock, shortNote);

    // Normalised, the tap is 0.125: wet 2.4 x 0.125 against dry 0.4.
    const float echoGain = 2.4f * 0.125f / 0.4f;
    ASSERT_LT (output.getMagnitude (0, output.getNumSamples()), 0.3f) << "the compressor must stay below its threshold here";

    for (int c = 0; c < 2; ++c)
    {
        const float dryPeak = output.getMagnitude (c, 0, echoDelay);
        ASSERT_GT (dryPeak, 0.01f);

        for (int i = 0; i < echoDelay; ++i)
            ASSERT_NEAR (output.getSample (c, echoDelay + i), echoGain * output.getSample (c, i), 1.0e-5f * dryPeak)
                << "channel " << c << ", sample " << i << " and its echo";
    }
}

namespace
{
constexpr int preparedBlock = 512;

// One short note through the whole chain, right after a preparation: a little silence first, so
// that the gains stand at their targets, then the note and the reverb's tail behind it. The note
// plays on the same voice with the same random draws every time.
std::vector<float> noteAfterPreparing (TalvoAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (chainRate, preparedBlock);
    processor.prepareToPlay (chainRate, preparedBlock);
    for (size_t v = 0; v < processor.voiceList.size(); ++v)
        processor.voiceList[v]->voiceRandom.setSeed ((juce::int64) v + 1);

    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, preparedBlock);
    for (int block = 0; block < 100; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 6)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        if (block == 10)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (buffer, midi);
        if (block >= 6)
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + preparedBlock);
    }
    return left;
}

std::vector<float> parameterValues (TalvoAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

float rms (const std::vector<float>& samples, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return (float) std::sqrt (sum / (double) (samples.size() - from));
}
} // namespace

// Each preparation draws a new impulse, heard as a new tail behind the same note: until the
// impulse's pre-delay has passed the two renders agree, after it they part.
TEST (ProcessorPrepare, EveryPreparationGivesANewReverbAndKeepsTheParameters)
{
    TalvoAudioProcessor processor;
    // Nothing that runs on across preparations may tell the two notes apart: no modulation, one
    // stereo place for every note.
    for (const auto& [id, value] : { std::pair { "reverb", 1.0f }, { "flutter", 0.0f }, { "song", 0.0f }, { "pwm", 0.0f },
                                     { "wide", 0.0f }, { "noise", 0.3f }, { "r", 0.05f } })
        setParameter (processor, id, value);
    const auto parameters = parameterValues (processor);

    const auto first = noteAfterPreparing (processor);
    EXPECT_EQ (parameterValues (processor), parameters) << "the first preparation moved a parameter";
    const auto second = noteAfterPreparing (processor);
    EXPECT_EQ (parameterValues (processor), parameters) << "the second preparation moved a parameter";

    const auto preDelay = (size_t) (0.015 * chainRate);
    ASSERT_GT (rms (first, 0), 1.0e-3f);
    for (size_t i = 0; i < preDelay; ++i)
        ASSERT_EQ (first[i], second[i]) << "sample " << i << " of the note, before any reverb";

    // Well after the note has gone, only the tails sound: two impulses drawn apart differ about as
    // much as they are loud.
    const size_t tail = 20 * preparedBlock;
    std::vector<float> difference (first.size());
    for (size_t i = 0; i < first.size(); ++i)
        difference[i] = first[i] - second[i];
    ASSERT_GT (rms (first, tail), 1.0e-3f) << "no reverb tail";
    EXPECT_GT (rms (difference, tail), 0.5f * rms (first, tail)) << "the same tail twice: the impulse was kept";
}
