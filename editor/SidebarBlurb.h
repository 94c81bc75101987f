#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two lines under the product name, in fixed boxes whatever the component's height.
class SidebarBlurb : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};
