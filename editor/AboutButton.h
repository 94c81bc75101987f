#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A filled caption that runs its action when any mouse button is released on it.
class AboutButton : public juce::Component
{
public:
    AboutButton (juce::String caption, juce::Colour fillColour);
    ~AboutButton() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> clickAction;
    juce::String text;
    juce::Colour colour;
};
