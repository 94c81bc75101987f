#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An upper-case heading, letter-spaced, centred in its area less the bottom 9 pixels.
class SectionLabel : public juce::Component
{
public:
    SectionLabel (const juce::String& caption, float trackingToUse);
    ~SectionLabel() override;

    void paint (juce::Graphics& g) override;

    juce::String text;
    float tracking;
};
