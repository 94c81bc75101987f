#include "ActivityBar.h"

#include "ReadoutColours.h"

namespace
{
constexpr float cellPitch = 8.25f;
constexpr float cellSize = 5.25f;
constexpr int rows = 3;

struct ColourBand
{
    float below; // columns whose position is under this take the colour
    juce::Colour colour;
};

const ColourBand litBands[] { { 0.35f, ReadoutColours::cellLow },
                              { 0.8f, ReadoutColours::cellMid },
                              { std::numeric_limits<float>::infinity(), ReadoutColours::cellHigh } };

juce::Colour litColourAt (float position)
{
    for (const auto& band : litBands)
        if (position < band.below)
            return band.colour;

    return litBands[std::size (litBands) - 1].colour;
}

int columnsIn (int width)
{
    return juce::jmax (1, (int) ((float) (width + 3) / cellPitch));
}

int litColumnsOf (float level, int columns)
{
    return juce::roundToInt (ActivityBar::litFraction (level) * (float) columns);
}
} // namespace

float ActivityBar::litFraction (float level)
{
    const float boosted = level * 2.2f;
    const float limited = boosted > 0.0f ? juce::jmin (boosted, 1.0f) : 0.0f;
    return std::pow (limited, 0.6f);
}

void ActivityBar::paint (juce::Graphics& g)
{
    const int columns = columnsIn (getWidth());
    const int lit = litColumnsOf (level, columns);

    for (int i = 0; i < columns; ++i)
    {
        const float position = columns > 1 ? (float) i / (float) (columns - 1) : 0.0f;
        g.setColour (i < lit ? litColourAt (position) : ReadoutColours::cellUnlit);

        for (int r = 0; r < rows; ++r)
            g.fillRect (juce::Rectangle<float> ((float) i * cellPitch, (float) r * cellPitch, cellSize, cellSize));
    }
}

juce::Rectangle<int> ActivityBar::areaChangedBetween (float fromLevel, float toLevel) const
{
    const int columns = columnsIn (getWidth());
    const int from = litColumnsOf (fromLevel, columns), to = litColumnsOf (toLevel, columns);
    const int first = juce::jmin (from, to), end = juce::jmax (from, to);
    if (first == end)
        return {};

    // A cell's anti-aliased edges fall in the pixels either side of its bounds.
    const auto left = (int) std::floor ((float) first * cellPitch);
    const auto right = (int) std::ceil ((float) (end - 1) * cellPitch + cellSize);
    return juce::Rectangle<int> (left, 0, right - left, getHeight()).getIntersection (getLocalBounds());
}
