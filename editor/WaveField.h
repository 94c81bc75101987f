#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WaveField : public juce::Component
{
public:
    static constexpr int scopeSize = 512;

    void updateFromScope (const float (&left)[scopeSize], const float (&right)[scopeSize]);
    void paint (juce::Graphics& g) override;

    float level = 0.0f;
    float width = 0.0f;
    float motion = 0.0f;
    float phase = 0.0f;
};
