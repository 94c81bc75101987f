#include "engine/ReverbImpulse.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

// An instance that skips the work whose result is exactly known must sound, sample for sample and
// bit for bit, as one that computes everything, and show the editor the same level, scope and voices.
namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

struct Setup
{
    double rate;
    int block;
};

void PrintTo (const Setup& setup, std::ostream* stream)
{
    *stream << setup.rate << " Hz, blocks of " << setup.block;
}

constexpr int chordNotes[] { 48, 55, 60, 64, 67 };

// Every sound source and modulation at work; a short release, so the tails are the chain's own.
const Settings& soundingSettings()
{
    static const Settings settings { { "waveA", 0.5f }, { "waveB", 0.6f }, { "noise", 0.15f }, { "flutter", 0.7f },
                                     { "song", 0.8f }, { "sub", 0.4f }, { "ensemble", 0.8f }, { "r", 0.05f } };
    return settings;
}

bool sameBits (const float* a, const float* b, int count)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) count) == 0;
}

juce::String describe (float x)
{
    juce::uint32 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return juce::String (x, 9) + " (0x" + juce::String::toHexString ((int) bits) + ")";
}

int activeVoices (const TalvoAudioProcessor& processor)
{
    int count = 0;
    for (const auto* voice : processor.voiceList)
        count += voice->isVoiceActive() ? 1 : 0;
    return count;
}

bool reverbRests (const TalvoAudioProcessor& processor)
{
    return processor.reverbConvolution.isAtRest();
}

// Nothing left that could sound: no voice, and every skippable stage resting.
bool everythingRests (const TalvoAudioProcessor& processor)
{
    const auto& chorus = processor.ensembleChorus;
    return activeVoices (processor) == 0 && reverbRests (processor) && processor.compressorRest.isResting()
           && chorus.zeroRun >= (int) chorus.delayLines[0].size();
}

// The same song played on instances that share their impulse, voice seeds and parameters. The first
// skips what it can; any others compute everything. The first difference between the first two is kept.
class Render
{
public:
    // A render given an impulse plays it instead of drawing its own, as a probe of another render does.
    Render (Setup setupToUse, const Settings& settingsToUse, int numInstances, const juce::AudioBuffer<float>* impulseToUse = nullptr)
        : setup (setupToUse), settings (settingsToUse)
    {
        for (int k = 0; k < numInstances; ++k)
        {
            instances.push_back (std::make_unique<TalvoAudioProcessor>());
            outputs.emplace_back (2, setup.block);
            for (const auto& [id, value] : settings)
                set (*instances.back(), id, value);
        }

        prepare (setup.rate, impulseToUse);
        for (size_t k = 1; k < instances.size(); ++k)
            instances[k]->setSkipsSilence (false);

        for (auto& instance : instances)
            for (size_t v = 0; v < instance->voiceList.size(); ++v)
                instance->voiceList[v]->voiceRandom.setSeed ((juce::int64) v + 1);
    }

    // Each preparation draws a new impulse; all instances get the same one, from a fixed seed.
    void prepare (double rate, const juce::AudioBuffer<float>* impulseToUse = nullptr)
    {
        setup.rate = rate;
        juce::Random random (7);
        impulse = impulseToUse != nullptr ? *impulseToUse : buildReverbImpulse (rate, 5.0f, random);
        for (auto& instance : instances)
        {
            instance->setRateAndBufferSizeDetails (rate, setup.block);
            instance->prepareToPlay (rate, setup.block);
            instance->reverbConvolution.loadImpulseResponse (juce::AudioBuffer<float> (impulse));
        }
    }

    void set (const char* id, float realValue)
    {
        for (auto& instance : instances)
            set (*instance, id, realValue);
    }

    int blocksIn (double seconds) const { return (int) std::ceil (seconds * setup.rate / setup.block); }

    // Note events start a third of the way into the block, where the synthesiser splits it.
    void chord (double seconds, float velocity = 0.8f)
    {
        juce::MidiBuffer midi;
        for (int note : chordNotes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), setup.block / 3);
        play (blocksIn (seconds), midi);
    }

    void note (int number, float velocity, double seconds)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, number, velocity), setup.block / 3);
        play (blocksIn (seconds), midi);
    }

    void releaseAll (double seconds)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::allNotesOff (1), setup.block / 3);
        play (blocksIn (seconds), midi);
    }

    void silence (double seconds) { play (blocksIn (seconds), {}); }

    // Silent blocks until the skipping instance satisfies the condition; -1 when it never does.
    int silenceUntil (const std::function<bool (const TalvoAudioProcessor&)>& condition, double limitSeconds = 30.0)
    {
        for (int blocks = 0; blocks < blocksIn (limitSeconds); ++blocks)
        {
            if (condition (skipping()))
                return blocks;
            play (1, {});
        }
        return -1;
    }

    void play (int numBlocks, const juce::MidiBuffer& firstEvents)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            for (size_t k = 0; k < instances.size(); ++k)
            {
                auto midi = block == 0 ? firstEvents : juce::MidiBuffer();
                instances[k]->processBlock (outputs[k], midi);
            }

            if (difference.isEmpty() && instances.size() > 1)
                difference = compare();
            ++blocksPlayed;
        }
    }

    TalvoAudioProcessor& skipping() { return *instances.front(); }

    Setup setup;
    Settings settings;
    juce::AudioBuffer<float> impulse;
    juce::String difference;
    int blocksPlayed = 0;

private:
    static void set (TalvoAudioProcessor& processor, const char* id, float realValue)
    {
        auto* parameter = processor.paramState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    juce::String compare() const
    {
        const auto& a = *instances[0];
        const auto& b = *instances[1];
        const auto at = "block " + juce::String (blocksPlayed) + ": ";

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < setup.block; ++i)
                if (! sameBits (outputs[0].getReadPointer (c) + i, outputs[1].getReadPointer (c) + i, 1))
                    return at + "channel " + juce::String (c) + ", sample " + juce::String (i) + ": "
                           + describe (outputs[0].getSample (c, i)) + " against " + describe (outputs[1].getSample (c, i));

        const float levels[] { a.outputLevel.load(), b.outputLevel.load() };
        if (! sameBits (levels, levels + 1, 1))
            return at + "level " + describe (levels[0]) + " against " + describe (levels[1]);
        if (a.scopeRing.ringIndex != b.scopeRing.ringIndex
            || ! sameBits (a.scopeRing.leftRing, b.scopeRing.leftRing, ScopeRing::size)
            || ! sameBits (a.scopeRing.rightRing, b.scopeRing.rightRing, ScopeRing::size))
            return at + "the scope rings differ";
        if (activeVoices (a) != activeVoices (b))
            return at + juce::String (activeVoices (a)) + " voices against " + juce::String (activeVoices (b));
        return {};
    }

    std::vector<std::unique_ptr<TalvoAudioProcessor>> instances;
    std::vector<juce::AudioBuffer<float>> outputs;
};

using Script = std::function<void (Render&)>;
using Condition = bool (*) (const TalvoAudioProcessor&);

void chordAndRelease (Render& r)
{
    r.chord (0.3);
    r.releaseAll (0.1);
}

// A chord, then silence one block short of the condition; how long that is, a probe with the same
// impulse, seeds and settings finds first.
void chordThenSilenceJustShortOf (Render& r, Condition condition)
{
    Render probe (r.setup, r.settings, 1, &r.impulse);
    chordAndRelease (probe);
    const int toRest = probe.silenceUntil (condition);
    ASSERT_GT (toRest, 1);

    chordAndRelease (r);
    r.play (toRest - 1, {});
}

struct Row
{
    const char* id;
    const char* name;
    Settings settings;
    Script script;
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "SilenceFirst", "silence from the start, then a chord", {},
          [] (Render& r)
          {
              ASSERT_TRUE (everythingRests (r.skipping())) << "a prepared instance starts at rest";
              r.silence (0.5);
              chordAndRelease (r);
              r.silence (1.0);
          } },
        { "SilenceLongerThanTheTail", "a chord, silence longer than the tail, a chord", {},
          [] (Render& r)
          {
              chordAndRelease (r);
              ASSERT_GE (r.silenceUntil (everythingRests), 0) << "never came to rest";
              r.silence (0.3);
              chordAndRelease (r);
              r.silence (1.0);
          } },
        { "SilenceJustShortOfTheReverbsRest", "a chord, silence just shorter than the reverb's tail, a chord", {},
          [] (Render& r)
          {
              chordThenSilenceJustShortOf (r, reverbRests);
              ASSERT_FALSE (reverbRests (r.skipping()));
              chordAndRelease (r);
              r.silence (1.0);
          } },
        { "SilenceJustShortOfTheCompressorsRest", "a chord, silence just shorter than the compressor's rest, a chord", {},
          [] (Render& r)
          {
              chordThenSilenceJustShortOf (r, everythingRests);
              ASSERT_TRUE (reverbRests (r.skipping()));
              ASSERT_FALSE (r.skipping().compressorRest.isResting());
              chordAndRelease (r);
              r.silence (1.0);
          } },
        // The decay stops a hair above the smallest normal float: the note never quite stops, and
        // now and then a sample of the order of 1e-38 comes through.
        { "NoteHeldAtTheLowestLevel", "a note held at the lowest level, never quite silent, a chord over it", { { "s", 0.0f }, { "d", 0.03f } },
          [] (Render& r)
          {
              r.note (72, 1.0f, 7.0);
              ASSERT_FALSE (reverbRests (r.skipping())) << "the held note should keep the reverb busy";
              chordAndRelease (r);
              r.silence (1.0);
          } },
        { "OutputAtZeroThenUp", "a held chord with the output at 0, then turned up", { { "out", 0.0f } },
          [] (Render& r)
          {
              // Zeros of either sign reach the compressor, which comes to rest while the reverb works on.
              r.chord (4.0);
              ASSERT_TRUE (r.skipping().compressorRest.isResting());
              ASSERT_FALSE (reverbRests (r.skipping()));
              r.set ("out", 0.75f);
              r.silence (0.5);
              r.releaseAll (1.0);
          } },
        { "DeclickIntoAChainAtRest", "a chord stopped by a new rate: its de-click fade into a chain at rest", {},
          [] (Render& r)
          {
              r.chord (0.3);
              r.prepare (r.setup.rate == 44100.0 ? 48000.0 : 44100.0);
              ASSERT_EQ (activeVoices (r.skipping()), 0);
              r.silence (0.2);
              chordAndRelease (r);
              r.silence (0.5);
          } },
    };
    return table;
}

constexpr Setup setups[] { { 44100.0, 32 }, { 44100.0, 256 }, { 44100.0, 1024 },
                           { 96000.0, 32 }, { 96000.0, 256 }, { 96000.0, 1024 } };

// Every row of the table at every rate and block size, each a test of its own.
class SkippingSilence : public ::testing::TestWithParam<std::tuple<size_t, Setup>>
{
};
} // namespace

TEST_P (SkippingSilence, SoundsAsComputingEverything)
{
    const auto& [rowIndex, setup] = GetParam();
    const auto& row = rows()[rowIndex];
    auto settings = soundingSettings();
    settings.insert (settings.end(), row.settings.begin(), row.settings.end());
    Render render (setup, settings, 2);

    SCOPED_TRACE (row.name);
    row.script (render);
    EXPECT_TRUE (render.difference.isEmpty()) << render.difference;
}

INSTANTIATE_TEST_SUITE_P (Renders, SkippingSilence,
                          ::testing::Combine (::testing::Range ((size_t) 0, rows().size()), ::testing::ValuesIn (setups)),
                          [] (const auto& instance)
                          {
                              const auto& setup = std::get<1> (instance.param);
                              return std::string (rows()[std::get<0> (instance.param)].id) + "_"
                                     + std::to_string ((int) setup.rate) + "Hz_" + std::to_string (setup.block);
                          });
