#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <vector>

// Draws lines that run left to right through points at fixed positions across, each a band of
// its thickness across its slope with round ends, into one opaque image that is drawn once.
// Each pixel takes the exact share of its area that the band covers, column by column: for the
// few gently bending lines of a display this costs a fraction of the framework's path filling.
class WaveLineRaster
{
public:
    // `area`: where the image is drawn, in user units. `across`: the x of every line's points,
    // ascending, the same for every line.
    WaveLineRaster (juce::Rectangle<int> area, std::vector<float> across);

    // Fills the image with the background; first lays it out again if the device pixels per
    // unit have changed.
    void begin (float scale, juce::Colour background);

    // Lays one line over those before it, blended as the framework blends a solid fill.
    // `heights` holds the y of each point, in user units.
    void addLine (const float* heights, float thickness, juce::Colour colour);

    // One device pixel for each pixel of the image.
    void drawTo (juce::Graphics& g) const;

private:
    // The part of one segment that lies in one pixel column, in device pixels from the image's
    // left edge.
    struct Span
    {
        int column;
        int segment;
        float from, to;
    };

    struct RowRange
    {
        int top = std::numeric_limits<int>::max(), bottom = -1; // inclusive
    };

    void layOut (float newScale);
    void addSpan (const Span& span, RowRange& rows);
    void addCap (int column, float endX, float endY, float radius, bool beforeEnd, RowRange& rows);
    void addCoverage (float top, float bottom, float width, RowRange& rows);
    void blendColumn (juce::Image::BitmapData& pixels, int column, RowRange rows, juce::PixelARGB source);

    const juce::Rectangle<int> area;
    const std::vector<float> across;

    float scale = 0.0f;
    juce::Image image;
    std::vector<float> deviceAcross;
    std::vector<Span> spans; // in column order

    // Rebuilt for every line; kept so their storage is reused.
    std::vector<float> deviceHeights, slopes, reaches;
    std::vector<float> coverage; // one column's, by row; all zero between columns
};
