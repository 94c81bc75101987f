#include "engine/FactoryPatches.h"
#include "engine/ParameterRandomiser.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const std::vector<juce::String> allIdsInKeyOrder {
    "a", "bit", "bloom", "d", "depth", "detB", "ensemble", "fA", "fD", "flutter", "glint", "hull", "levA", "levB", "noise",
    "out", "pwm", "r", "reverb", "ring", "s", "song", "sub", "surface", "touch", "track", "waveA", "waveB", "wide",
    "widthA", "widthB",
};

std::vector<juce::String> keysOf (const FactoryPatch& patch)
{
    std::vector<juce::String> keys;
    for (const auto& entry : patch)
        keys.push_back (entry.first);
    return keys;
}

std::vector<juce::String> withoutSub (std::vector<juce::String> ids)
{
    ids.erase (std::find (ids.begin(), ids.end(), "sub"));
    return ids;
}

float rawValue (TalvoAudioProcessor& processor, const char* id)
{
    return processor.paramState.getRawParameterValue (id)->load();
}
} // namespace

TEST (FactoryPatchTables, NameNineteenPatchesInOrderAndBuildOnce)
{
    const std::vector<juce::String> expected {
        "RUVEDEV", "Classic", "Damped", "Calm", "Stones", "Short Pizz", "Sharpy", "Radio FM", "Full Body", "Thin Bin",
        "Flash", "Phaser", "Bright Ph", "Thin Pha", "Swell", "Noizy", "Clavi Shrt", "Strings", "Sine",
    };

    EXPECT_EQ (factoryPatchNames(), expected);
    EXPECT_EQ (factoryPatches().size(), expected.size());
    EXPECT_EQ (&factoryPatchNames(), &factoryPatchNames());
    EXPECT_EQ (&factoryPatches(), &factoryPatches());
}

TEST (FactoryPatchTables, CategoriesListEveryPatchExactlyOnce)
{
    struct Row { const char* name; std::vector<int> indices; };
    const Row expected[] {
        { "Full", { 0, 8, 12, 1, 14, 17 } },
        { "Mellow", { 2, 3, 4, 18 } },
        { "Short", { 16, 5, 7, 15, 9 } },
        { "Swell", { 10, 11, 6, 13 } },
    };

    ASSERT_EQ (patchCategories.size(), std::size (expected));
    std::vector<int> timesListed (factoryPatches().size(), 0);

    for (size_t i = 0; i < patchCategories.size(); ++i)
    {
        EXPECT_STREQ (patchCategories[i].name, expected[i].name) << "category " << i;
        EXPECT_EQ (patchCategories[i].patchIndices, expected[i].indices) << expected[i].name;

        for (int k : patchCategories[i].patchIndices)
        {
            ASSERT_TRUE (juce::isPositiveAndBelow (k, (int) timesListed.size())) << expected[i].name << " lists " << k;
            ++timesListed[(size_t) k];
        }
    }

    for (size_t k = 0; k < timesListed.size(); ++k)
        EXPECT_EQ (timesListed[k], 1) << factoryPatchNames()[k];
}

TEST (FactoryPatchTables, ListTheirIdsInKeyOrderWithValuesInsideEachRange)
{
    TalvoAudioProcessor processor;
    const auto& patches = factoryPatches();

    // The first patch lists every parameter; the others all but "sub", which loading clears.
    EXPECT_EQ (keysOf (patches[0]), allIdsInKeyOrder);
    for (size_t k = 1; k < patches.size(); ++k)
        EXPECT_EQ (keysOf (patches[k]), withoutSub (allIdsInKeyOrder)) << factoryPatchNames()[k];

    for (size_t k = 0; k < patches.size(); ++k)
    {
        for (const auto& [id, value] : patches[k])
        {
            auto* parameter = processor.paramState.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto& range = parameter->getNormalisableRange();
            const auto context = factoryPatchNames()[k] + " " + id;
            EXPECT_GE (value, range.start) << context;
            EXPECT_LE (value, range.end) << context;
            EXPECT_EQ (range.snapToLegalValue (value), value) << context;
        }
    }

    EXPECT_EQ (patches[0].at ("sub"), 0.0f);
    EXPECT_EQ (patches[1].begin()->second, 0.5f);
    EXPECT_EQ (patches[1].rbegin()->second, 0.4f);
}

TEST (FactoryPatchTables, HoldTheWrittenValues)
{
    // One value of every column, from patches spread over the table, and the values on a bound.
    struct Row { int patch; const char* id; float value; };
    const Row rows[] {
        { 0, "waveA", 1.0f },      { 1, "widthA", 0.35f },     { 2, "levA", 0.85f },      { 3, "waveB", 0.85f },
        { 4, "widthB", 0.72f },    { 5, "levB", 0.87f },       { 6, "detB", 4.0f },       { 9, "ring", 0.65f },
        { 8, "song", 0.4f },       { 1, "pwm", 0.45f },        { 15, "noise", 0.6f },     { 5, "surface", 417.0f },
        { 7, "depth", 5500.0f },   { 4, "glint", 0.78f },      { 2, "fA", 0.045f },       { 0, "fD", 2.87f },
        { 18, "hull", 0.83f },     { 4, "a", 0.658f },         { 4, "d", 1.09f },         { 6, "s", 0.47f },
        { 11, "r", 3.5f },         { 14, "bloom", 0.7f },      { 16, "track", 0.6f },     { 10, "touch", 0.7f },
        { 3, "flutter", 0.3f },    { 17, "ensemble", 1.0f },   { 12, "wide", 0.85f },     { 11, "reverb", 0.7f },
        { 13, "bit", 0.55f },      { 18, "out", 0.33f },       { 0, "sub", 0.0f },        { 5, "d", 0.613f },
        { 13, "levB", 0.65f },     { 15, "levB", 0.2f },       { 10, "depth", 380.0f },   { 4, "fD", 0.068f },
        { 18, "widthA", 0.1f },    { 18, "fA", 0.004f },       { 18, "fD", 0.03f },       { 18, "surface", 20.0f },
        { 0, "d", 3.0f },          { 16, "a", 0.004f },        { 2, "noise", 0.04f },     { 0, "out", 0.87f },
    };

    for (const auto& row : rows)
    {
        const auto& patch = factoryPatches()[(size_t) row.patch];
        ASSERT_EQ (patch.count (row.id), 1u) << factoryPatchNames()[(size_t) row.patch] << " " << row.id;
        EXPECT_EQ (patch.at (row.id), row.value) << factoryPatchNames()[(size_t) row.patch] << " " << row.id;
    }
}

TEST (WriteParameterValues, SnapsIntoRangeAndSkipsUnknownIds)
{
    TalvoAudioProcessor processor;
    const FactoryPatch values {
        { "surface", 5.0f }, { "depth", 20000.0f }, { "s", -1.0f }, { "nowhere", 0.5f }, { "detB", 12.0f },
    };

    writeParameterValues (processor.paramState, values);

    EXPECT_EQ (rawValue (processor, "surface"), 20.0f);
    EXPECT_EQ (rawValue (processor, "depth"), 10000.0f);
    EXPECT_EQ (rawValue (processor, "s"), 0.0f);
    EXPECT_NEAR (rawValue (processor, "detB"), 12.0f, 1.0e-5f);
}

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int notes[] { 48, 60, 64, 67 };

struct RenderReport
{
    int badSamples = 0;       // NaN, infinity or subnormal
    float heldPeak = 0.0f;    // while the notes are held and released
    float finalPeak = 0.0f;   // the last block, once the voices and the reverb have finished
    bool voicesFinished = false;
};

bool anyVoiceActive (const TalvoAudioProcessor& processor)
{
    return std::any_of (processor.voiceList.begin(), processor.voiceList.end(),
                        [] (const TalvoVoice* voice) { return voice->isVoiceActive(); });
}

float renderBlock (TalvoAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                   RenderReport& report)
{
    processor.processBlock (buffer, midi);
    midi.clear();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (buffer.getSample (channel, i));
            report.badSamples += (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL) ? 1 : 0;
        }

    return buffer.getMagnitude (0, buffer.getNumSamples());
}

// Four notes held for a second, then released; then the reverb's five-second impulse runs out.
RenderReport renderChord (TalvoAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    RenderReport report;
    const auto blocksIn = [] (double seconds) { return (int) std::ceil (seconds * sampleRate / blockSize); };

    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    for (int b = 0; b < blocksIn (1.0); ++b)
        report.heldPeak = juce::jmax (report.heldPeak, renderBlock (processor, buffer, midi, report));

    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    // The longest release ("r" at 6 s) falls to the voice's end level in under 24 s.
    for (int b = 0; b < blocksIn (30.0) && ! report.voicesFinished; ++b)
    {
        report.heldPeak = juce::jmax (report.heldPeak, renderBlock (processor, buffer, midi, report));
        report.voicesFinished = ! anyVoiceActive (processor);
    }

    for (int b = 0; b < blocksIn (5.5); ++b)
        report.finalPeak = renderBlock (processor, buffer, midi, report);

    return report;
}

struct Sound
{
    juce::String name;
    std::function<void (TalvoAudioProcessor&)> load;
};

std::vector<Sound> factoryAndRandomSounds()
{
    std::vector<Sound> sounds;
    // A new processor's "sub" is already 0, as loading a patch leaves it.
    for (size_t k = 0; k < factoryPatches().size(); ++k)
        sounds.push_back ({ factoryPatchNames()[k],
                            [k] (TalvoAudioProcessor& p) { writeParameterValues (p.paramState, factoryPatches()[k]); } });

    for (int seed : { 11, 12, 13 })
        sounds.push_back ({ "random sound, seed " + juce::String (seed), [seed] (TalvoAudioProcessor& p)
                            {
                                juce::Random random (seed);
                                randomiseParameters (p.paramState, random);
                            } });
    return sounds;
}
} // namespace

TEST (FactorySounds, RenderCleanAudioThatFallsSilent)
{
    constexpr float heardLevel = 0.01f;     // -40 dBFS
    constexpr float silentLevel = 1.0e-5f;  // -100 dBFS

    for (const auto& sound : factoryAndRandomSounds())
    {
        TalvoAudioProcessor processor;
        sound.load (processor);
        const auto report = renderChord (processor);

        EXPECT_EQ (report.badSamples, 0) << sound.name;
        EXPECT_GT (report.heldPeak, heardLevel) << sound.name;
        EXPECT_TRUE (report.voicesFinished) << sound.name;
        EXPECT_LT (report.finalPeak, silentLevel) << sound.name;
    }
}
