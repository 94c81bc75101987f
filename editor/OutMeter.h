#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OutMeter : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    float level = 0.0f; // written by the editor, already limited to 0..1
};
