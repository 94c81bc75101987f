#include "SidebarBlurb.h"

#include "EditorColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

void SidebarBlurb::paint (juce::Graphics& g)
{
    const auto font = makeFont (getDmMonoLight(), 20.0f);
    const juce::StringArray lines { "WIDE EXPRESSIVE", "DREAM SYNTH" };

    // Boxes 26 high and 18 apart: they overlap, and the second ends at 44 whatever the height.
    for (int k = 0; k < lines.size(); ++k)
        drawTrackedText (g, lines[k], { 0.0f, 18.0f * (float) k, (float) getWidth(), 26.0f }, font,
                         EditorColours::blackText, juce::Justification::centredLeft, 0.15f);
}
