#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Five bars filling the component, lit from the left with the output level.
class OutMeter : public juce::Component
{
public:
    static constexpr int bars = 5;

    void paint (juce::Graphics& g) override;

    // The bars lit at one level and not the other, or the other way round; empty when the two
    // light the same bars.
    juce::Rectangle<int> areaChangedBetween (float fromLevel, float toLevel) const;

    float level = 0.0f; // written by the editor, already limited to 0..1
};
