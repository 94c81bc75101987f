#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product name in large letter-spaced capitals.
class Wordmark : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};
