/*
 * Holds the parameters in one table and builds from it what the host sees: ranges, defaults and
 * the conversion between values and text. createParameterLayout goes through the table, takes each
 * entry's curve from makeRange and binds the format and parse functions to its format. Once a
 * store has been made from that layout, cacheParamPointers looks up each identifier and keeps the
 * pointer to its value, so later reads need no search by name. Its list of identifiers is separate
 * and has to agree with the table.
 */
#include "Parameters.h"

#include <cstring>

// The table is built on the first call and lives until the program ends, so references to it and
// its entries stay valid.
const std::vector<ParamSpec>& paramSpecs()
{
    using F = ParamFormat;
    // Entries join the layout in this order, so moving one changes its parameter index. The
    // identifier is also the key under which the store saves the value: renaming it cuts the
    // parameter off from saved states.
    static const std::vector<ParamSpec> specs {
        { "waveA",    "Wave A",        0.0f,   1.0f,     0.3f,   1.0f, F::SawPulse,  0, "Oscillator",           nullptr },
        { "widthA",   "Pulse Width A", 0.1f,   0.9f,     0.5f,   1.0f, F::Percent,   0, nullptr,                nullptr },
        { "levA",     "Level A",       0.0f,   1.0f,     0.85f,  1.0f, F::Percent,   0, nullptr,                nullptr },
        { "waveB",    "Wave B",        0.0f,   1.0f,     0.3f,   1.0f, F::SawPulse,  0, nullptr,                nullptr },
        { "widthB",   "Pulse Width B", 0.1f,   0.9f,     0.5f,   1.0f, F::Percent,   0, nullptr,                nullptr },
        { "levB",     "Level B",       0.0f,   1.0f,     0.7f,   1.0f, F::Percent,   0, nullptr,                nullptr },
        { "detB",     "Detune B",      0.0f,   30.0f,    7.0f,   1.0f, F::Cents,     0, nullptr,                nullptr },
        { "ring",     "Ring",          0.0f,   1.0f,     0.0f,   1.0f, F::Percent,   0, "Modulation",           nullptr },
        { "song",     "Song",          0.0f,   1.0f,     0.35f,  1.0f, F::Percent,   0, nullptr,                "delayed vib" },
        { "pwm",      "PWM",           0.0f,   1.0f,     0.2f,   1.0f, F::Percent,   0, nullptr,                "slow motion" },
        { "noise",    "Noise",         0.0f,   1.0f,     0.0f,   1.0f, F::Percent,   0, nullptr,                nullptr },
        { "surface",  "Surface",       20.0f,  2000.0f,  220.0f, 2.6f, F::Frequency, 1, "In series, per voice", "hi-pass cutoff" },
        { "depth",    "Lowpass",       60.0f,  10000.0f, 3800.0f, 1.0f, F::Frequency, 1, nullptr,               "low-pass cutoff" },
        { "glint",    "Glint",         0.0f,   1.0f,     0.38f,  1.0f, F::Percent,   1, nullptr,                "resonances" },
        { "fA",       "Sweep attack",  0.004f, 2.0f,     0.05f,  2.2f, F::Time,      1, "Filter envelope",      nullptr },
        { "fD",       "Sweep decay",   0.03f,  3.0f,     0.35f,  2.0f, F::Time,      1, nullptr,                nullptr },
        { "hull",     "Hull",          0.0f,   1.0f,     0.3f,   1.0f, F::Percent,   1, "After the filter",     "add sine" },
        { "a",        "Attack",        0.004f, 3.0f,     0.06f,  2.2f, F::Time,      2, "VCA envelope",         nullptr },
        { "d",        "Decay",         0.03f,  3.0f,     0.4f,   2.0f, F::Time,      2, nullptr,                nullptr },
        { "s",        "Sustain",       0.0f,   1.0f,     0.7f,   1.0f, F::Percent,   2, nullptr,                nullptr },
        { "r",        "Release",       0.05f,  6.0f,     1.1f,   2.0f, F::Time,      2, nullptr,                nullptr },
        { "bloom",    "Bloom",         0.0f,   1.0f,     0.3f,   1.0f, F::Percent,   2, "Expression",           "after key" },
        { "track",    "Track",         0.0f,   1.0f,     0.5f,   1.0f, F::Percent,   2, nullptr,                "key track" },
        { "touch",    "Touch",         0.0f,   1.0f,     0.5f,   1.0f, F::Percent,   2, nullptr,                "vel mod" },
        { "flutter",  "Flutter",       0.0f,   1.0f,     0.0f,   1.0f, F::Percent,   3, nullptr,                "wow & flutter" },
        { "ensemble", "Ensemble",      0.0f,   1.0f,     0.4f,   1.0f, F::Percent,   3, nullptr,                "tri chorus" },
        { "wide",     "Wide",          0.0f,   1.0f,     0.75f,  1.0f, F::Percent,   3, nullptr,                "voice spread" },
        { "reverb",   "Reverb",        0.0f,   1.0f,     0.22f,  1.0f, F::Percent,   3, nullptr,                nullptr },
        { "bit",      "Bit",           0.0f,   1.0f,     0.0f,   1.0f, F::Percent,   3, nullptr,                "digital grain" },
        { "out",      "Output",        0.0f,   1.0f,     0.75f,  1.0f, F::Percent,   3, nullptr,                nullptr },
        { "sub",      "Sub",           0.0f,   1.0f,     0.0f,   1.0f, F::Percent,   1, nullptr,                "octave-down sine body" },
    };
    return specs;
}

namespace
{
// The unit is appended as given, so a caller that wants a space before it includes one.
juce::String roundedWithUnit (float value, const char* unit)
{
    return juce::String (juce::roundToInt (value)) + unit;
}
} // namespace

juce::String formatParamValue (ParamFormat format, float value)
{
    // Every product is formed in single precision before rounding, so texts match the stored floats.
    switch (format)
    {
        case ParamFormat::Percent:
            return roundedWithUnit (value * 100.0f, "%");
        case ParamFormat::Frequency:
            // The choice is made on the unrounded value: 999.6 shows as "1000 Hz", while 1000
            // shows as "1.0 kHz".
            return value >= 1000.0f ? juce::String (value / 1000.0f, 1) + " kHz"
                                    : roundedWithUnit (value, " Hz");
        case ParamFormat::Time:
            // Times are stored in seconds: 0.06 becomes "60 ms" and 1.1 becomes "1.10 s".
            return value < 1.0f ? roundedWithUnit (value * 1000.0f, " ms")
                                : juce::String (value, 2) + " s";
        case ParamFormat::Cents:
            return roundedWithUnit (value, " ct");
        case ParamFormat::SawPulse:
            // The middle of the range is the neutral point, and the percentage tells how far the
            // value lies from it: 0.3 gives "saw 40%", 0.5 "pulse 0%" and 0.75 "pulse 50%".
            return value < 0.5f ? "saw " + roundedWithUnit ((1.0f - 2.0f * value) * 100.0f, "%")
                                : "pulse " + roundedWithUnit ((2.0f * value - 1.0f) * 100.0f, "%");
    }
    // A format without a case above gives an empty text.
    return {};
}

// Turns a text back into the stored value, undoing formatParamValue up to the digits lost in
// rounding. Case and outer spaces do not matter, and a text without a number reads as 0.
float parseParamValue (ParamFormat format, const juce::String& text)
{
    // The scale converts a number written with this suffix into the stored unit. The format is
    // compared too, so a suffix counts only for its own kind of parameter.
    struct Unit { ParamFormat format; const char* suffix; float scale; };
    // Longer suffixes first: "kHz" also ends in "Hz", "ms" in "s".
    static constexpr Unit units[] {
        { ParamFormat::Percent, "%", 0.01f },
        { ParamFormat::Frequency, "kHz", 1000.0f },
        { ParamFormat::Frequency, "Hz", 1.0f },
        { ParamFormat::Time, "ms", 0.001f },
        { ParamFormat::Time, "s", 1.0f },
        { ParamFormat::Cents, "ct", 1.0f },
    };
    struct Share { const char* prefix; float sign; };
    static constexpr Share shares[] { { "saw", -1.0f }, { "pulse", 1.0f } };

    const auto trimmed = text.trim();

    // A text with neither prefix passes through the unit loop, which has no entry for this format,
    // and is read as the plain stored value.
    if (format == ParamFormat::SawPulse)
        for (const auto& share : shares)
            if (trimmed.startsWithIgnoreCase (share.prefix))
            {
                // The number reader stops at the percent sign, so it need not be removed. "saw
                // 40%" gives (1 - 0.4) / 2 = 0.3 and "pulse 50%" gives (1 + 0.5) / 2 = 0.75, the
                // values they were formatted from.
                const auto percent = trimmed.substring ((int) std::strlen (share.prefix)).trim().getFloatValue();
                return (1.0f + share.sign * percent / 100.0f) / 2.0f;
            }

    // "2.5 kHz" matches the first frequency entry and gives 2500; "60 ms" gives 0.06.
    for (const auto& unit : units)
        if (unit.format == format && trimmed.endsWithIgnoreCase (unit.suffix))
            return trimmed.dropLastCharacters ((int) std::strlen (unit.suffix)).trim().getFloatValue() * unit.scale;

    // A number without a unit is taken as already in the stored unit: 440 is 440 Hz for a
    // frequency, 0.5 is half a second for a time.
    return trimmed.getFloatValue();
}

namespace
{
juce::NormalisableRange<float> makeRange (const ParamSpec& spec)
{
    // The curve below divides by the minimum and takes logarithms, so an entry with one of these
    // two formats needs a minimum above zero, as all of them in the table have.
    const bool logarithmic = spec.format == ParamFormat::Frequency || spec.format == ParamFormat::Time;
    // The remaining entries all have a skew of 1, which makes them linear; the interval of 0 means
    // no fixed steps.
    if (! logarithmic)
        return { spec.minimum, spec.maximum, 0.0f, spec.skew, false };

    // Equal normalised steps are equal ratios: the midpoint is the geometric mean of the ends.
    // Double precision inside keeps value -> normalised -> value stable, so a restored state saves alike.
    auto logFrom0To1 = [] (float start, float end, float normalised)
    {
        // For 20 to 2000 Hz the ratio is 100, so a normalised 0.5 gives 20 x 10 = 200 Hz.
        return (float) ((double) start * std::pow ((double) end / (double) start, (double) normalised));
    };
    auto logTo0To1 = [] (float start, float end, float value)
    {
        // The exact inverse of the function above: 200 Hz gives log 10 / log 100 = 0.5. The two
        // must be changed together, or a value would shift on its way through the host.
        return (float) (std::log ((double) value / (double) start) / std::log ((double) end / (double) start));
    };
    // The empty last argument means no snapping function, so a value is only kept within the ends.
    return { spec.minimum, spec.maximum, logFrom0To1, logTo0To1, {} };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : paramSpecs())
    {
        // Both functions hold their own copy of the format, as the parameter goes on calling them
        // after this loop. The unnamed int is the longest text the host asks for, which is not
        // applied here.
        auto paramValueToText = [format = spec.format] (float value, int) { return formatParamValue (format, value); };
        auto paramTextToValue = [format = spec.format] (const juce::String& text) { return parseParamValue (format, text); };
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (paramValueToText)
                              .withValueFromStringFunction (paramTextToValue);

        // The 1 beside the identifier is JUCE's version hint, which Audio Unit builds use to order
        // parameters. The layout takes ownership of the new parameter.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 },
                                                                 spec.name,
                                                                 makeRange (spec),
                                                                 spec.defaultValue,
                                                                 attributes));
    }
    return layout;
}

// Call this after the store has been built with the layout above. The pointers refer to values
// inside the store, so they must not be used once it is gone.
void cacheParamPointers (ParamPointers& p, juce::AudioProcessorValueTreeState& store)
{
    // Pairs the address of each pointer field with its identifier. A new parameter needs a table
    // entry, a field and a line here; the store returns null for an identifier it does not know,
    // and the field would then hold that null.
    const std::pair<std::atomic<float>**, const char*> fields[] {
        { &p.waveA, "waveA" }, { &p.widthA, "widthA" }, { &p.levA, "levA" },
        { &p.waveB, "waveB" }, { &p.widthB, "widthB" }, { &p.levB, "levB" },
        { &p.detB, "detB" }, { &p.ring, "ring" }, { &p.song, "song" },
        { &p.pwm, "pwm" }, { &p.noise, "noise" }, { &p.surface, "surface" },
        { &p.depth, "depth" }, { &p.glint, "glint" }, { &p.fA, "fA" },
        { &p.fD, "fD" }, { &p.hull, "hull" }, { &p.sub, "sub" },
        { &p.a, "a" }, { &p.d, "d" }, { &p.s, "s" }, { &p.r, "r" },
        { &p.bloom, "bloom" }, { &p.track, "track" }, { &p.touch, "touch" },
        { &p.flutter, "flutter" }, { &p.ensemble, "ensemble" }, { &p.wide, "wide" },
        { &p.reverb, "reverb" }, { &p.bit, "bit" }, { &p.out, "out" },
    };

    for (const auto& [field, id] : fields)
        *field = store.getRawParameterValue (id);
}
