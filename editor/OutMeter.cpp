#include "OutMeter.h"

#include "ActivityBar.h"
#include "EditorColours.h"

void OutMeter::paint (juce::Graphics& g)
{
    constexpr float gap = 3.0f;
    const int lit = juce::roundToInt (ActivityBar::litFraction (level) * (float) bars);
    const float barWidth = ((float) getWidth() - gap * (float) (bars - 1)) / (float) bars;

    // The renderer still fills part of a rectangle of negative width, so a meter narrower than its
    // gaps skips its bars.
    if (barWidth <= 0.0f)
        return;

    for (int i = 0; i < bars; ++i)
    {
        g.setColour (i < lit ? EditorColours::ink : EditorColours::rule);
        g.fillRect (juce::Rectangle<float> ((float) i * (barWidth + gap), 0.0f, barWidth, (float) getHeight()));
    }
}
