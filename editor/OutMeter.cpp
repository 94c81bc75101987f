#include "OutMeter.h"

#include "ActivityBar.h"
#include "EditorColours.h"

namespace
{
constexpr float gap = 3.0f;

int litBarsOf (float level)
{
    return juce::roundToInt (ActivityBar::litFraction (level) * (float) OutMeter::bars);
}

float barWidthIn (int width)
{
    return ((float) width - gap * (float) (OutMeter::bars - 1)) / (float) OutMeter::bars;
}
} // namespace

void OutMeter::paint (juce::Graphics& g)
{
    const int lit = litBarsOf (level);
    const float barWidth = barWidthIn (getWidth());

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

juce::Rectangle<int> OutMeter::areaChangedBetween (float fromLevel, float toLevel) const
{
    const int from = litBarsOf (fromLevel), to = litBarsOf (toLevel);
    const int first = juce::jmin (from, to), end = juce::jmax (from, to);
    const float barWidth = barWidthIn (getWidth());
    if (first == end || barWidth <= 0.0f)
        return {};

    // A bar's anti-aliased edges fall in the pixels either side of its bounds.
    const auto left = (int) std::floor ((float) first * (barWidth + gap));
    const auto right = (int) std::ceil ((float) (end - 1) * (barWidth + gap) + barWidth);
    return juce::Rectangle<int> (left, 0, right - left, getHeight()).getIntersection (getLocalBounds());
}
