#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Three rows of square cells, lit from the left with the output level.
class ActivityBar : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    // Share of a meter to light: the level boosted and bent upwards so quiet output still shows.
    // Not-a-number lights nothing.
    static float litFraction (float level);

    // The cells lit at one level and not the other, or the other way round; empty when the two
    // light the same cells, so that a change no cell shows repaints nothing.
    juce::Rectangle<int> areaChangedBetween (float fromLevel, float toLevel) const;

    float level = 0.0f; // written by the editor, already limited to 0..1
};
