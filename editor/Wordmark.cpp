#include "Wordmark.h"

#include "TrackedText.h"
#include "Typefaces.h"

void Wordmark::paint (juce::Graphics& g)
{
    // Asks for the top, but tracked text always centres vertically: the name sits mid-box.
    drawTrackedText (g, "TALVO", getLocalBounds().toFloat(), makeFont (getBarlowLight(), 33.0f),
                     juce::Colours::black, juce::Justification::topLeft, 0.43f);
}
