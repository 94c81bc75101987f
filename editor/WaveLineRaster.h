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
    // Where the lines' bands lie in one pixel column, from where the column (or the lines) begin
    // to where they end: each a point a share of the way along its segment. Within a column a
    // line is taken as straight; it bends far more gently than that.
    struct ColumnPart
    {
        int fromSegment, toSegment;
        float fromShare, toShare;
    };

    struct RowRange
    {
        int top = std::numeric_limits<int>::max(), bottom = -1; // inclusive
    };

    // Neighbouring columns are worked out this many at a time, without branches, so that the
    // compiler can take them as one vector.
    static constexpr int columnBlock = 4;

    void layOut (float newScale);
    void measureBands (float radius);
    void drawBands (juce::Image::BitmapData& pixels, int column, juce::PixelARGB source);
    void addBand (size_t part, RowRange& rows);
    void addCap (int column, float endX, float endY, float radius, bool beforeEnd, RowRange& rows);
    void addCoverage (float top, float bottom, float width, RowRange& rows);
    void blendColumn (juce::Image::BitmapData& pixels, int column, RowRange rows, juce::PixelARGB source);

    const juce::Rectangle<int> area;
    const std::vector<float> across;

    // Laid out for the device's pixels per unit.
    float scale = 0.0f;
    juce::Image image;
    int imageHeight = 0;
    std::vector<float> deviceAcross;
    int firstPartColumn = 0;
    std::vector<ColumnPart> parts; // of the columns from firstPartColumn on
    std::vector<float> widths;     // of each part, across

    // One line's, rebuilt for each; kept so that their storage is reused. By part: the centre's
    // height at the part's two sides, its lower and upper one, how far the edges reach either
    // side of it, and the part's width over its rise.
    std::vector<float> deviceHeights;
    std::vector<float> centreFroms, centreTos, lows, highs, reaches, perRises;
    std::vector<float> coverage; // one column's, by row; all zero between columns
};
