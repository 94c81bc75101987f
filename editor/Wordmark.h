#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Wordmark : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};
