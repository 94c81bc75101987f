#include "AboutButton.h"

AboutButton::AboutButton (juce::String caption, juce::Colour fillColour)
    : text (std::move (caption)), colour (fillColour)
{
}

AboutButton::~AboutButton() = default;

void AboutButton::mouseUp (const juce::MouseEvent&)
{
    if (clickAction)
        clickAction();
}

void AboutButton::paint (juce::Graphics&) {}
