#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label at the left and, when there is one, a value at the right.
class StatReadout : public juce::Component
{
public:
    StatReadout (juce::String label, juce::String value);

    void paint (juce::Graphics& g) override;

    juce::String labelText;
    juce::String valueText;
};
