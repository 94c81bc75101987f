#include "AboutButton.h"

#include "EditorColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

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

// The same at rest, hovered and pressed.
void AboutButton::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (colour);
    g.fillRoundedRectangle (area, 3.0f);

    drawTrackedText (g, text, area, makeFont (getDmMonoRegular(), 17.0f), EditorColours::paper,
                     juce::Justification::centred, 0.08f);
}
