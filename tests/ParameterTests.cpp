#include "engine/Parameters.h"
#include "engine/TalvoAudioProcessor.h"
#include "UnitChangeTexts.h"

#include <gtest/gtest.h>

TEST (ParameterText, FollowsTheFormatRules)
{
    struct Row { ParamFormat format; float value; const char* expected; };
    // The unit is chosen from the unrounded value, so 999.6 Hz stays in hertz and rounds to "1000
    // Hz", while 1000 switches to "1.0 kHz"; 0.9996 s does the same in milliseconds. An exact tie
    // goes to the even number: 12.5 gives 12. SawPulse splits at 0.5, which already counts as
    // pulse: 0.3 gives 1 - 2 * 0.3, "saw 40%". The last two rows cast 5 and -1 and expect empty
    // text.
    const Row rows[] {
        { ParamFormat::Percent, 0.75f, "75%" },
        { ParamFormat::Percent, 0.125f, "12%" },
        { ParamFormat::Percent, 0.135f, "14%" },
        { ParamFormat::Percent, 0.1f, "10%" },
        { ParamFormat::Percent, 0.9f, "90%" },
        { ParamFormat::Percent, 0.0f, "0%" },
        { ParamFormat::Frequency, 3800.0f, "3.8 kHz" },
        { ParamFormat::Frequency, 220.0f, "220 Hz" },
        { ParamFormat::Frequency, 999.6f, "1000 Hz" },
        { ParamFormat::Frequency, 1000.0f, "1.0 kHz" },
        { ParamFormat::Frequency, 10000.0f, "10.0 kHz" },
        { ParamFormat::Frequency, 2000.0f, "2.0 kHz" },
        { ParamFormat::Frequency, 20.0f, "20 Hz" },
        { ParamFormat::Time, 0.05f, "50 ms" },
        { ParamFormat::Time, 0.9996f, "1000 ms" },
        { ParamFormat::Time, 1.0f, "1.00 s" },
        { ParamFormat::Time, 1.1f, "1.10 s" },
        { ParamFormat::Time, 0.004f, "4 ms" },
        { ParamFormat::Time, 6.0f, "6.00 s" },
        { ParamFormat::Cents, 7.0f, "7 ct" },
        { ParamFormat::Cents, 7.4f, "7 ct" },
        { ParamFormat::Cents, 30.0f, "30 ct" },
        { ParamFormat::Cents, 12.5f, "12 ct" },
        { ParamFormat::SawPulse, 0.0f, "saw 100%" },
        { ParamFormat::SawPulse, 0.3f, "saw 40%" },
        { ParamFormat::SawPulse, 0.5f, "pulse 0%" },
        { ParamFormat::SawPulse, 1.0f, "pulse 100%" },
        { static_cast<ParamFormat> (5), 0.5f, "" },
        { static_cast<ParamFormat> (-1), 0.5f, "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (formatParamValue (row.format, row.value), juce::String (row.expected))
            << "format " << static_cast<int> (row.format) << ", value " << row.value;
}

TEST (ParameterText, ReadsBackWhatItWrites)
{
    struct Row { ParamFormat format; const char* text; float expected; };
    // A unit in the text decides the scale, and a bare number is taken as the parameter's own
    // value: "0.3" as Percent is 0.3, not 0.003, and "2" as Time is two seconds. "saw 40%" inverts
    // to (1 - 0.4) / 2 = 0.3. Spaces around the number or before the unit must not matter.
    const Row rows[] {
        { ParamFormat::Percent, "75%", 0.75f },
        { ParamFormat::Percent, "12 %", 0.12f },
        { ParamFormat::Frequency, "3.8 kHz", 3800.0f },
        { ParamFormat::Frequency, "1.0 kHz", 1000.0f },
        { ParamFormat::Frequency, "220 Hz", 220.0f },
        { ParamFormat::Time, "50 ms", 0.05f },
        { ParamFormat::Time, "1.10 s", 1.1f },
        { ParamFormat::Cents, "7 ct", 7.0f },
        { ParamFormat::SawPulse, "saw 100%", 0.0f },
        { ParamFormat::SawPulse, "saw 40%", 0.3f },
        { ParamFormat::SawPulse, "pulse 0%", 0.5f },
        { ParamFormat::SawPulse, "pulse 100%", 1.0f },
        { ParamFormat::Percent, " 0.3 ", 0.3f },
        { ParamFormat::Time, "2", 2.0f },
        { ParamFormat::SawPulse, "0.7", 0.7f },
    };

    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (parseParamValue (row.format, row.text), row.expected) << "\"" << row.text << "\"";
}

TEST (ParameterText, EveryShownTextNamesItsOwnSetting)
{
    for (const auto& spec : paramSpecs())
        for (int step = 0; step <= 1000; ++step)
        {
            // Steps are even in real units, not in knob travel, and include both ends of the
            // range.
            const float value = spec.minimum + (spec.maximum - spec.minimum) * (float) step / 1000.0f;
            const auto text = formatParamValue (spec.format, value);
            const auto again = formatParamValue (spec.format, parseParamValue (spec.format, text));
            // Formatting rounds, so the parsed value may differ from the original; what must
            // survive is the text. The exception is text that rounds up to a unit change: 999.6
            // shows "1000 Hz", which parses to 1000 and then shows "1.0 kHz". The helper supplies
            // the text expected in such cases.
            ASSERT_EQ (again, sameSettingAcrossUnitChange (text)) << spec.id << " at " << value;
        }
}

namespace
{
struct ExpectedRow
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue, skew;
    ParamFormat format;
    int tab;
    const char* section;
    const char* hint;
};

// The table as the instrument publishes it, written out rather than read from the code.
using F = ParamFormat;
const ExpectedRow expectedTable[] {
    { "waveA", "Wave A", 0.0f, 1.0f, 0.3f, 1.0f, F::SawPulse, 0, "Oscillator", nullptr },
    { "widthA", "Pulse Width A", 0.1f, 0.9f, 0.5f, 1.0f, F::Percent, 0, nullptr, nullptr },
    { "levA", "Level A", 0.0f, 1.0f, 0.85f, 1.0f, F::Percent, 0, nullptr, nullptr },
    { "waveB", "Wave B", 0.0f, 1.0f, 0.3f, 1.0f, F::SawPulse, 0, nullptr, nullptr },
    { "widthB", "Pulse Width B", 0.1f, 0.9f, 0.5f, 1.0f, F::Percent, 0, nullptr, nullptr },
    { "levB", "Level B", 0.0f, 1.0f, 0.7f, 1.0f, F::Percent, 0, nullptr, nullptr },
    { "detB", "Detune B", 0.0f, 30.0f, 7.0f, 1.0f, F::Cents, 0, nullptr, nullptr },
    { "ring", "Ring", 0.0f, 1.0f, 0.0f, 1.0f, F::Percent, 0, "Modulation", nullptr },
    { "song", "Song", 0.0f, 1.0f, 0.35f, 1.0f, F::Percent, 0, nullptr, "delayed vib" },
    { "pwm", "PWM", 0.0f, 1.0f, 0.2f, 1.0f, F::Percent, 0, nullptr, "slow motion" },
    { "noise", "Noise", 0.0f, 1.0f, 0.0f, 1.0f, F::Percent, 0, nullptr, nullptr },
    { "surface", "Surface", 20.0f, 2000.0f, 220.0f, 2.6f, F::Frequency, 1, "In series, per voice", "hi-pass cutoff" },
    { "depth", "Lowpass", 60.0f, 10000.0f, 3800.0f, 1.0f, F::Frequency, 1, nullptr, "low-pass cutoff" },
    { "glint", "Glint", 0.0f, 1.0f, 0.38f, 1.0f, F::Percent, 1, nullptr, "resonances" },
    { "fA", "Sweep attack", 0.004f, 2.0f, 0.05f, 2.2f, F::Time, 1, "Filter envelope", nullptr },
    { "fD", "Sweep decay", 0.03f, 3.0f, 0.35f, 2.0f, F::Time, 1, nullptr, nullptr },
    { "hull", "Hull", 0.0f, 1.0f, 0.3f, 1.0f, F::Percent, 1, "After the filter", "add sine" },
    { "a", "Attack", 0.004f, 3.0f, 0.06f, 2.2f, F::Time, 2, "VCA envelope", nullptr },
    { "d", "Decay", 0.03f, 3.0f, 0.4f, 2.0f, F::Time, 2, nullptr, nullptr },
    { "s", "Sustain", 0.0f, 1.0f, 0.7f, 1.0f, F::Percent, 2, nullptr, nullptr },
    { "r", "Release", 0.05f, 6.0f, 1.1f, 2.0f, F::Time, 2, nullptr, nullptr },
    { "bloom", "Bloom", 0.0f, 1.0f, 0.3f, 1.0f, F::Percent, 2, "Expression", "after key" },
    { "track", "Track", 0.0f, 1.0f, 0.5f, 1.0f, F::Percent, 2, nullptr, "key track" },
    { "touch", "Touch", 0.0f, 1.0f, 0.5f, 1.0f, F::Percent, 2, nullptr, "vel mod" },
    { "flutter", "Flutter", 0.0f, 1.0f, 0.0f, 1.0f, F::Percent, 3, nullptr, "wow & flutter" },
    { "ensemble", "Ensemble", 0.0f, 1.0f, 0.4f, 1.0f, F::Percent, 3, nullptr, "tri chorus" },
    { "wide", "Wide", 0.0f, 1.0f, 0.75f, 1.0f, F::Percent, 3, nullptr, "voice spread" },
    { "reverb", "Reverb", 0.0f, 1.0f, 0.22f, 1.0f, F::Percent, 3, nullptr, nullptr },
    { "bit", "Bit", 0.0f, 1.0f, 0.0f, 1.0f, F::Percent, 3, nullptr, "digital grain" },
    { "out", "Output", 0.0f, 1.0f, 0.75f, 1.0f, F::Percent, 3, nullptr, nullptr },
    { "sub", "Sub", 0.0f, 1.0f, 0.0f, 1.0f, F::Percent, 1, nullptr, "octave-down sine body" },
};

juce::String textOrNone (const char* text)
{
    return text == nullptr ? juce::String ("(none)") : juce::String ("\"") + text + "\"";
}

juce::AudioParameterFloat& floatParameter (juce::AudioProcessor& processor, int index)
{
    // The cast result is dereferenced at once, so the index must be in range and belong to a float
    // parameter.
    return *dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[index]);
}
} // namespace

TEST (ParameterTable, HoldsTheWrittenOutRows)
{
    const auto& specs = paramSpecs();
    ASSERT_EQ (specs.size(), std::size (expectedTable));

    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& spec = specs[i];
        const auto& row = expectedTable[i];
        SCOPED_TRACE (juce::String ("row ") + juce::String ((int) i) + " (" + row.id + ")");
        EXPECT_STREQ (spec.id, row.id);
        EXPECT_STREQ (spec.name, row.name);
        EXPECT_EQ (spec.minimum, row.minimum);
        EXPECT_EQ (spec.maximum, row.maximum);
        EXPECT_EQ (spec.defaultValue, row.defaultValue);
        EXPECT_EQ (spec.skew, row.skew);
        EXPECT_EQ (spec.format, row.format);
        EXPECT_EQ (spec.tab, row.tab);
        EXPECT_EQ (textOrNone (spec.section), textOrNone (row.section));
        EXPECT_EQ (textOrNone (spec.hint), textOrNone (row.hint));
    }
}

TEST (ParameterLayout, ExposesTheTableInOrder)
{
    TalvoAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), (int) std::size (expectedTable));

    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        const auto& row = expectedTable[i];
        auto& parameter = floatParameter (processor, i);
        const auto& range = parameter.range;
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter.getParameterID(), juce::String (row.id));
        EXPECT_EQ (parameter.getName (100), juce::String (row.name));
        EXPECT_EQ (parameter.getLabel(), juce::String());
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_NEAR (parameter.get(), row.defaultValue, 1.0e-6f * row.maximum);
        EXPECT_EQ (range.convertFrom0to1 (0.0f), row.minimum);

        // Time and frequency ranges are logarithmic whatever their skew; the others linear with theirs.
        const bool logarithmic = row.format == ParamFormat::Frequency || row.format == ParamFormat::Time;
        const float midpoint = logarithmic ? std::sqrt (row.minimum * row.maximum)
                                           : row.minimum + (row.maximum - row.minimum) * std::pow (0.5f, 1.0f / row.skew);
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), midpoint, 1.0e-5f * row.maximum);
        if (! logarithmic)
        {
            EXPECT_EQ (range.skew, row.skew);
        }

        // The value text follows the row's format, at the default and at both ends.
        const juce::AudioProcessorParameter& hostView = parameter;
        for (const float value : { row.minimum, row.defaultValue, row.maximum })
            EXPECT_EQ (hostView.getText (range.convertTo0to1 (value), 100), formatParamValue (row.format, value))
                << "at " << value;
    }

    EXPECT_EQ (floatParameter (processor, 30).getParameterID(), "sub");
    EXPECT_EQ (floatParameter (processor, 30).getName (100), "Sub");
    EXPECT_EQ (floatParameter (processor, 30).get(), 0.0f);
    EXPECT_EQ (floatParameter (processor, 12).getParameterID(), "depth");
    EXPECT_EQ (floatParameter (processor, 12).getName (100), "Lowpass");
}

TEST (ParameterLayout, TimeAndFrequencyRangesAreLogarithmic)
{
    struct Row { const char* id; float normalised; float expected; float tolerance; };
    // Halfway along a logarithmic range lies the geometric mean of its ends, not their average:
    // 774.597 is the square root of 600000. Each row is checked in both directions, so the inverse
    // mapping has to match too.
    const Row rows[] {
        { "surface", 0.5f, 200.0f, 1.0e-3f },
        { "depth", 0.5f, 774.597f, 1.0e-2f },
        { "fD", 0.5f, 0.3f, 1.0e-6f },
        { "d", 0.5f, 0.3f, 1.0e-6f },
        { "r", 0.5f, 0.5477226f, 1.0e-6f },
        { "fA", 1.0f, 2.0f, 1.0e-5f },
        { "detB", 0.5f, 15.0f, 1.0e-5f },
        { "widthA", 0.5f, 0.5f, 1.0e-6f },
    };

    TalvoAudioProcessor processor;
    for (const auto& row : rows)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.paramState.getParameter (row.id));
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_NEAR (parameter->range.convertFrom0to1 (row.normalised), row.expected, row.tolerance) << row.id;
        EXPECT_NEAR (parameter->range.convertTo0to1 (row.expected), row.normalised, 1.0e-5f) << row.id;
    }
}

TEST (ParameterPointers, FollowTheStoreInEngineOrder)
{
    TalvoAudioProcessor processor;
    const auto& p = processor.paramPointers;
    // This order differs from the layout order: sub is at index 17 here but is parameter 30 of the
    // processor. The ids below must stay in step with the pointers.
    const std::atomic<float>* fields[] {
        p.waveA, p.widthA, p.levA, p.waveB, p.widthB, p.levB, p.detB, p.ring, p.song, p.pwm, p.noise,
        p.surface, p.depth, p.glint, p.fA, p.fD, p.hull, p.sub, p.a, p.d, p.s, p.r, p.bloom, p.track,
        p.touch, p.flutter, p.ensemble, p.wide, p.reverb, p.bit, p.out,
    };
    const char* ids[] { "waveA", "widthA", "levA", "waveB", "widthB", "levB", "detB", "ring", "song", "pwm",
                        "noise", "surface", "depth", "glint", "fA", "fD", "hull", "sub", "a", "d", "s", "r",
                        "bloom", "track", "touch", "flutter", "ensemble", "wide", "reverb", "bit", "out" };

    // Adding a pointer to the struct without adding it here stops the build instead of leaving it
    // untested.
    static_assert (sizeof (ParamPointers) == sizeof (fields), "one pointer per parameter");
    for (size_t i = 0; i < std::size (fields); ++i)
    {
        ASSERT_NE (fields[i], nullptr) << ids[i];
        // Compares addresses, not values, so two parameters that happen to hold equal values
        // cannot be confused.
        EXPECT_EQ (fields[i], processor.paramState.getRawParameterValue (ids[i])) << ids[i];
    }

    floatParameter (processor, 30).setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (p.sub->load(), 0.25f);
}
