#include "SectionLabel.h"

#include "EditorColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

SectionLabel::SectionLabel (const juce::String& caption, float trackingToUse)
    : text (caption.toUpperCase()), tracking (trackingToUse)
{
}

SectionLabel::~SectionLabel() = default;

void SectionLabel::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) getWidth(), juce::jmax ((float) getHeight() - 9.0f, 0.0f));
    drawTrackedText (g, text, area, makeFont (getDmMonoLight(), 20.0f), EditorColours::darkText,
                     juce::Justification::centredLeft, tracking);
}
