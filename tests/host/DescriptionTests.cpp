/*
 * Checks what a host sees of the built plug-in before anything is changed: its description, its
 * buses and its parameter list. The first test reads the scanned description, while the others
 * question a hosted instance supplied by the fixture. The parameter tests go by index, so a
 * parameter's position is checked along with its name, text and default.
 */
#include "HostedTalvo.h"

#include "ParameterRule.h"

namespace
{
// The array bound turns an extra row into a compile error, but a missing row still compiles and
// leaves null pointers. A new parameter therefore needs its row here, at the same index as in the
// plug-in.
struct ShownParameter
{
    const char* name;
    const char* defaultText;
};

// What a host lists before anything is changed, in table order.
const ShownParameter shownParameters[numTalvoParameters] {
    { "Wave A", "saw 40%" },      { "Pulse Width A", "50%" }, { "Level A", "85%" },
    { "Wave B", "saw 40%" },      { "Pulse Width B", "50%" }, { "Level B", "70%" },
    { "Detune B", "7 ct" },       { "Ring", "0%" },           { "Song", "35%" },
    { "PWM", "20%" },             { "Noise", "0%" },          { "Surface", "220 Hz" },
    { "Lowpass", "3.8 kHz" },     { "Glint", "38%" },         { "Sweep attack", "50 ms" },
    { "Sweep decay", "350 ms" },  { "Hull", "30%" },          { "Attack", "60 ms" },
    { "Decay", "400 ms" },        { "Sustain", "70%" },       { "Release", "1.10 s" },
    { "Bloom", "30%" },           { "Track", "50%" },         { "Touch", "50%" },
    { "Flutter", "0%" },          { "Ensemble", "40%" },      { "Wide", "75%" },
    { "Reverb", "22%" },          { "Bit", "0%" },            { "Output", "75%" },
    { "Sub", "0%" },
};

// This comes to 2080, and the size check below is exact, so one controller more or less fails the
// test.
constexpr int numMidiControllerParameters = 16 * 130;

// Only asks and applies nothing. The layout names no input bus, which agrees with the zero input
// buses expected of the plug-in.
bool isLayoutSupported (juce::AudioProcessor& plugin, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (output);
    return plugin.checkBusesLayoutSupported (layout);
}
} // namespace

TEST (HostedDescription, NamesTheInstrumentAsItsMakerBuiltIt)
{
    const auto& description = talvoDescription();

    EXPECT_EQ (description.name, "Talvo");
    EXPECT_EQ (description.manufacturerName, "Quarnell");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedTalvoTest, TakesMidiAndGivesOneStereoOutputOnly)
{
    EXPECT_EQ (plugin->getName(), "Talvo");
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // Fatal on failure, because the next line dereferences the first output bus.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 30.0);

    struct Row { juce::AudioChannelSet output; bool supported; const char* name; };
    const Row rows[] {
        { juce::AudioChannelSet::stereo(), true, "stereo" },
        { juce::AudioChannelSet::mono(), false, "mono" },
        { juce::AudioChannelSet::quadraphonic(), false, "quad" },
        { juce::AudioChannelSet::create5point1(), false, "5.1" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (isLayoutSupported (*plugin, row.output), row.supported) << row.name;

    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo())
        << "asking about other layouts left the bus changed";
}

TEST_F (HostedTalvoTest, ListsTheTableThenBypassThenTheMidiControllers)
{
    const auto& parameters = plugin->getParameters();
    // Stops here on a wrong size, since the loops below index by position. With 31 table
    // parameters the total is 31 + 1 + 2080 = 2112, Bypass sits at index 31 and the controllers
    // fill 32 to 2111.
    ASSERT_EQ (parameters.size(), numTalvoParameters + 1 + numMidiControllerParameters);

    for (int i = 0; i < numTalvoParameters; ++i)
    {
        const auto& parameter = *parameters[i];
        const auto& shown = shownParameters[i];
        // The argument is a maximum length, large enough that no expected name is cut short.
        EXPECT_EQ (parameter.getName (1024), shown.name) << "index " << i;
        // The text already carries its unit, as in "3.8 kHz", which is why the label must be
        // empty.
        EXPECT_EQ (parameter.getCurrentValueAsText(), shown.defaultText) << shown.name;
        EXPECT_EQ (parameter.getLabel(), "") << shown.name;
        EXPECT_TRUE (parameter.isAutomatable()) << shown.name;
        EXPECT_FALSE (parameter.isDiscrete()) << shown.name;
        EXPECT_NEAR (parameter.getValue(), parameter.getDefaultValue(), normalisedTolerance) << shown.name;
    }

    EXPECT_EQ (parameters[numTalvoParameters]->getName (1024), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), parameters[numTalvoParameters]);

    for (int i = numTalvoParameters + 1; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (1024).startsWith ("MIDI CC ")) << "index " << i;
}

// Converts each real default from the table to normalised form and compares it with what the host
// reports, so a range or curve that differs between the two shows up even when the displayed text
// still matches.
TEST_F (HostedTalvoTest, DefaultsSitWhereTheTableRangesPutThem)
{
    for (int i = 0; i < numTalvoParameters; ++i)
    {
        const auto& spec = paramSpecs()[(size_t) i];
        const auto& parameter = talvoParameter (*plugin, i);

        EXPECT_NEAR (parameter.getDefaultValue(), normalisedFromReal (spec, spec.defaultValue), normalisedTolerance) << spec.id;
    }
}
