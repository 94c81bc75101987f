#include "StatReadout.h"

#include "EditorColours.h"
#include "ReadoutColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

StatReadout::StatReadout (juce::String label, juce::String value)
    : labelText (std::move (label)), valueText (std::move (value))
{
}

void StatReadout::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    drawTrackedText (g, labelText, area, makeFont (getDmMonoLight(), 12.0f), ReadoutColours::readoutLabel,
                     juce::Justification::centredLeft, 0.15f);

    if (valueText.isNotEmpty())
        drawTrackedText (g, valueText, area, makeFont (getDmMonoRegular(), 13.0f), EditorColours::ink,
                         juce::Justification::centredRight, 0.02f);
}
