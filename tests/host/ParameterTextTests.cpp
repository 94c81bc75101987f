/*
 * Checks what a hosted instance reports about its parameters. Two tests put the same kind of probe
 * values through each parameter of the table, one comparing the text with the table's rule and the
 * other parsing the text back. The third walks the host's whole parameter list, however long it
 * is, and calls the accessors on each entry.
 */
#include "HostedTalvo.h"
#include "ParameterRule.h"
#include "tests/UnitChangeTexts.h"

namespace
{
std::vector<float> probeValues (juce::Random& random)
{
    // Both ends of the range are included because rounding and logarithms are most delicate there.
    // The caller's fixed seed makes the 60 random values the same in every run.
    std::vector<float> values { 0.0f, 1.0f, 0.5f, 0.25f, 0.75f };
    for (int i = 0; i < 60; ++i)
        values.push_back (random.nextFloat());
    return values;
}

} // namespace

TEST_F (HostedTalvoTest, ValuesShowTheTextOfTheTableRule)
{
    juce::Random random (101);
    const auto values = probeValues (random);

    for (int i = 0; i < numTalvoParameters; ++i)
    {
        const auto& spec = paramSpecs()[(size_t) i];
        auto& parameter = talvoParameter (*plugin, i);

        for (float v : values)
            EXPECT_EQ (parameter.getText (v, 1024), expectedText (spec, v)) << spec.id << " at " << v;

        // What the host shows for the parameter's own value follows the same rule.
        parameter.setValueNotifyingHost (values.back());
        // The expectation starts from the value the parameter now reports, not from the one just
        // set, so a small rounding on the way in does not count as a wrong text.
        EXPECT_EQ (parameter.getCurrentValueAsText(), expectedText (spec, parameter.getValue())) << spec.id;
    }
}

TEST_F (HostedTalvoTest, TextsReadBackAsTheSameSetting)
{
    juce::Random random (202);
    const auto values = probeValues (random);

    for (int i = 0; i < numTalvoParameters; ++i)
    {
        const auto& spec = paramSpecs()[(size_t) i];
        const auto& parameter = talvoParameter (*plugin, i);

        for (float v : values)
        {
            const auto text = parameter.getText (v, 1024);
            const float readBack = parameter.getValueForText (text);
            // Texts are compared instead of numbers, since a rounded text stands for many nearby
            // values and the parser can only return one of them.
            EXPECT_EQ (parameter.getText (readBack, 1024), sameSettingAcrossUnitChange (text)) << spec.id << " at " << v;
        }
    }
}

TEST_F (HostedTalvoTest, EveryParameterAnswersEveryAccessor)
{
    const auto& parameters = plugin->getParameters();
    std::set<juce::String> ids;

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& parameter = *parameters[i];
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
        // The id is read through the hosted type, so a failed cast has to end the test before the
        // pointer is used.
        ASSERT_NE (hosted, nullptr) << "index " << i;
        const auto name = parameter.getName (1024);

        EXPECT_EQ (parameter.getParameterIndex(), i) << name;
        // insert reports false in second when the id is already in the set, which makes a
        // duplicate fail at its second appearance.
        EXPECT_TRUE (ids.insert (hosted->getParameterID()).second) << name << " shares its id";
        EXPECT_FALSE (name.isEmpty()) << "index " << i;

        // A NaN fails this too, because both comparisons are then false.
        for (float value : { parameter.getValue(), parameter.getDefaultValue() })
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << name << ": " << value;

        for (float v : { 0.0f, 0.5f, 1.0f })
        {
            const float readBack = parameter.getValueForText (parameter.getText (v, 1024));
            EXPECT_TRUE (readBack >= 0.0f && readBack <= 1.0f) << name << " at " << v << ": " << readBack;
        }

        EXPECT_GT (parameter.getNumSteps(), 0) << name;
        EXPECT_FALSE (parameter.isMetaParameter()) << name;
        EXPECT_FALSE (parameter.isOrientationInverted()) << name;

        // Reading is the check here: the sanitizer runs fail on a bad read.
        parameter.getLabel();
        parameter.getCategory();
        parameter.isBoolean();
        parameter.getAllValueStrings();
        parameter.getCurrentValueAsText();
    }
}
