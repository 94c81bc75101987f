#include "engine/ParameterRandomiser.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace
{
// The randomiser's draws replayed from the same seed, row by row in drawing order.
struct MirroredDraws
{
    std::map<juce::String, float> values;
    std::map<juce::String, bool> gateOpened;
};

MirroredDraws mirrorDraws (juce::Random& random)
{
    MirroredDraws draws;
    auto& v = draws.values;
    const auto u = [&random] { return random.nextFloat(); };
    const auto gated = [&] (const char* id, float threshold, float offset, float multiplier)
    {
        const bool open = u() >= threshold;
        draws.gateOpened[id] = open;
        v[id] = open ? offset + multiplier * u() : 0.0f;
    };

    v["waveA"] = u();
    v["widthA"] = 0.15f + 0.70000005f * u();
    v["levA"] = 0.55f + 0.39999998f * u();
    v["waveB"] = u();
    v["widthB"] = 0.15f + 0.70000005f * u();
    v["levB"] = 0.2f + 0.7f * u();
    v["detB"] = 18.0f * u();
    gated ("ring", 0.6f, 0.2f, 0.8f);
    v["song"] = 0.7f * u();
    v["pwm"] = 0.7f * u();
    gated ("noise", 0.7f, 0.05f, 0.25f);
    v["surface"] = 20.0f + 880.0f * u();
    v["depth"] = 200.0f * std::pow (40.0f, u());
    v["glint"] = 0.8f * u();
    v["hull"] = 0.9f * u();
    v["fA"] = 0.004f * std::pow (250.0f, u());
    v["fD"] = 0.05f * std::pow (40.0f, u());
    v["track"] = 0.2f + 0.6f * u();
    v["touch"] = 0.2f + 0.6f * u();
    v["a"] = 0.004f * std::pow (300.0f, u());
    v["d"] = 0.1f + 1.4f * u();
    v["s"] = 0.3f + 0.59999996f * u();
    v["r"] = 0.1f * std::pow (40.0f, u());
    v["bloom"] = u();
    v["ensemble"] = 0.2f + 0.8f * u();
    v["wide"] = 0.3f + 0.7f * u();
    v["reverb"] = 0.1f + 0.59999996f * u();
    gated ("bit", 0.5f, 0.1f, 0.4f);
    gated ("flutter", 0.4f, 0.1f, 0.4f);
    return draws;
}

// The store keeps real values through the logarithmic mapping, which moves a value by up to a few ulps.
constexpr int maxStoreUlps = 4;

float rawValue (TalvoAudioProcessor& processor, const juce::String& id)
{
    return processor.paramState.getRawParameterValue (id)->load();
}

void setRawValue (TalvoAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.paramState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// What a host hears of the writes: each parameter change and each gesture, in order.
struct HostRecorder : private juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        changed.push_back (paramSpecs()[(size_t) index].id);
        values[paramSpecs()[(size_t) index].id] = newValue;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    std::vector<juce::String> changed;
    std::map<juce::String, float> values;  // the last normalised value sent for each id
    int gestures = 0;
};

struct RandomiserFixture : public ::testing::Test
{
    void SetUp() override
    {
        setRawValue (processor, "sub", 0.37f);
        setRawValue (processor, "out", 0.61f);
        subBefore = rawValue (processor, "sub");
        outBefore = rawValue (processor, "out");
    }

    void expectSubAndOutUnchanged (const juce::String& context)
    {
        EXPECT_EQ (rawValue (processor, "sub"), subBefore) << context;
        EXPECT_EQ (rawValue (processor, "out"), outBefore) << context;
    }

    TalvoAudioProcessor processor;
    float subBefore = 0.0f;
    float outBefore = 0.0f;
};
} // namespace

TEST_F (RandomiserFixture, SendsWhatTheMirroredDrawsPredictAndDrawsNoMore)
{
    std::map<juce::String, std::set<bool>> gateOutcomes;

    for (int seed = 1; seed <= 24; ++seed)
    {
        const juce::String context ("seed " + juce::String (seed));
        juce::Random random (seed), mirror (seed);

        HostRecorder host (processor);
        randomiseParameters (processor.paramState, random);
        const auto expected = mirrorDraws (mirror);

        // The host receives exactly the normalised form of each predicted value.
        ASSERT_EQ (expected.values.size(), 29u);
        ASSERT_EQ (host.values.size(), 29u) << context;
        for (const auto& [id, value] : expected.values)
        {
            const auto& range = processor.paramState.getParameter (id)->getNormalisableRange();
            EXPECT_EQ (host.values[id], range.convertTo0to1 (value)) << context << " " << id << " for " << value;
        }

        for (const auto& [id, open] : expected.gateOpened)
        {
            gateOutcomes[id].insert (open);
            if (! open)
            {
                EXPECT_EQ (rawValue (processor, id), 0.0f) << context << " " << id;
            }
        }

        // Both generators stand at the same place only if the randomiser drew exactly as often.
        EXPECT_EQ (random.nextInt(), mirror.nextInt()) << context;
        expectSubAndOutUnchanged (context);
    }

    ASSERT_EQ (gateOutcomes.size(), 4u);
    for (const auto& [id, outcomes] : gateOutcomes)
        EXPECT_EQ (outcomes.size(), 2u) << id << " met its gate only one way over the seeds";
}

TEST_F (RandomiserFixture, WritesTwentyNineValuesInKeyOrderWithoutGestures)
{
    const std::vector<juce::String> keyOrder {
        "a", "bit", "bloom", "d", "depth", "detB", "ensemble", "fA", "fD", "flutter", "glint", "hull", "levA", "levB",
        "noise", "pwm", "r", "reverb", "ring", "s", "song", "surface", "touch", "track", "waveA", "waveB", "wide",
        "widthA", "widthB",
    };

    HostRecorder host (processor);
    juce::Random random (77);
    randomiseParameters (processor.paramState, random);

    EXPECT_EQ (host.changed, keyOrder);
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (RandomiserFixture, KeepsEveryValueInsideItsRowsRangeOverManyCalls)
{
    // Gated rows may also be exactly 0. Upper ends are at most reached: "widthA" and "widthB"
    // reach 0.85 when the draw is the largest float below 1.
    struct Row { const char* id; float low; float high; bool gated; };
    const Row rows[] {
        { "waveA", 0.0f, 1.0f, false },      { "widthA", 0.15f, 0.85f, false },   { "levA", 0.55f, 0.95f, false },
        { "waveB", 0.0f, 1.0f, false },      { "widthB", 0.15f, 0.85f, false },   { "levB", 0.2f, 0.9f, false },
        { "detB", 0.0f, 18.0f, false },      { "ring", 0.2f, 1.0f, true },        { "song", 0.0f, 0.7f, false },
        { "pwm", 0.0f, 0.7f, false },        { "noise", 0.05f, 0.3f, true },      { "surface", 20.0f, 900.0f, false },
        { "depth", 200.0f, 8000.0f, false }, { "glint", 0.0f, 0.8f, false },      { "hull", 0.0f, 0.9f, false },
        { "fA", 0.004f, 1.0f, false },       { "fD", 0.05f, 2.0f, false },        { "track", 0.2f, 0.8f, false },
        { "touch", 0.2f, 0.8f, false },      { "a", 0.004f, 1.2f, false },        { "d", 0.1f, 1.5f, false },
        { "s", 0.3f, 0.9f, false },          { "r", 0.1f, 4.0f, false },          { "bloom", 0.0f, 1.0f, false },
        { "ensemble", 0.2f, 1.0f, false },   { "wide", 0.3f, 1.0f, false },       { "reverb", 0.1f, 0.7f, false },
        { "bit", 0.1f, 0.5f, true },         { "flutter", 0.1f, 0.5f, true },
    };

    // The store's round trip may put a value just beyond an end it was drawn inside.
    const auto widened = [] (float end, float direction)
    {
        for (int step = 0; step < maxStoreUlps; ++step)
            end = std::nextafter (end, direction);
        return end;
    };

    juce::Random random (2024);
    for (int call = 0; call < 2000; ++call)
    {
        randomiseParameters (processor.paramState, random);

        for (const auto& row : rows)
        {
            const auto value = rawValue (processor, row.id);
            if (row.gated && value == 0.0f)
                continue;
            ASSERT_GE (value, widened (row.low, -INFINITY)) << row.id << " after call " << call;
            ASSERT_LE (value, widened (row.high, INFINITY)) << row.id << " after call " << call;
        }
    }

    expectSubAndOutUnchanged ("after 2000 calls");
}
