#pragma once

#include <juce_core/juce_core.h>

// Just below a unit change the rounded text names the value where the next unit begins.
inline juce::String sameSettingAcrossUnitChange (const juce::String& text)
{
    static const std::pair<const char*, const char*> equivalents[] {
        { "1000 Hz", "1.0 kHz" }, { "1000 ms", "1.00 s" }, { "saw 0%", "pulse 0%" },
    };
    for (const auto& [below, at] : equivalents)
        if (text == below)
            return at;
    return text;
}
