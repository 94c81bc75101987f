#include "engine/Parameters.h"

#include <gtest/gtest.h>

TEST (ParameterText, FollowsTheFormatRules)
{
    struct Row { ParamFormat format; float value; const char* expected; };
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
