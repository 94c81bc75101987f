#include "editor/WaveLineRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The share of a pixel's area inside a shape, by sampling a fine grid of points across it.
template <typename Inside>
double sampledCoverage (int x, int y, Inside&& inside)
{
    constexpr int steps = 48;
    int hits = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
            hits += inside (x + (i + 0.5) / steps, y + (j + 0.5) / steps) ? 1 : 0;
    return hits / (double) (steps * steps);
}
} // namespace

// Straight white lines over black, read back from the pixels: each pixel's red is its coverage
// in 255ths. Every pixel is compared with the area that the line's band (as thick across its
// slope as the line) and the half discs beyond its ends hold of it. Lengths in device pixels.
TEST (WaveLineRaster, StraightLinesCoverTheirBandAndRoundEnds)
{
    struct Row
    {
        double slope, height, thickness; // through (20, height) in units
        int scale;
    };

    const Row rows[] {
        { 0.0, 12.0, 1.0, 1 },   { 0.0, 12.3, 0.65, 1 },  { 0.3, 12.5, 1.1, 1 },  { -1.0, 12.75, 0.8, 1 },
        { 2.0, 12.1, 1.1, 1 },   { 0.0, 12.6, 0.65, 2 },  { -0.5, 12.25, 1.1, 2 }, { 1.5, 12.4, 0.65, 2 },
    };

    const juce::Rectangle<int> area { 0, 0, 40, 24 };

    for (const auto& row : rows)
    {
        const auto name = "slope " + std::to_string (row.slope) + " through " + std::to_string (row.height) + ", "
                        + std::to_string (row.thickness) + " thick at scale " + std::to_string (row.scale);
        const double s = row.scale;

        // Long enough for many columns, short enough to stay inside the image; the ends fall
        // between pixels where the slope is steep.
        const double halfLength = std::min (16.0, 9.0 / std::max (std::abs (row.slope), 0.5));
        std::vector<float> across, heights;
        for (int i = 0; i <= 8; ++i)
        {
            const double x = 20.0 - halfLength + halfLength * i / 4.0;
            across.push_back ((float) x);
            heights.push_back ((float) (row.height + row.slope * (x - 20.0)));
        }

        WaveLineRaster raster (area, across);
        juce::Image image (juce::Image::RGB, area.getWidth() * row.scale, area.getHeight() * row.scale, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) s));
            raster.begin ((float) s, juce::Colours::black);
            raster.addLine (heights.data(), (float) row.thickness, juce::Colours::white);
            raster.drawTo (g);
        }

        const double radius = row.thickness * s * 0.5, reach = radius * std::sqrt (1.0 + row.slope * row.slope);
        const juce::Point<double> start { (20.0 - halfLength) * s, heights.front() * s }, end { (20.0 + halfLength) * s, heights.back() * s };
        const auto centreAt = [&] (double x) { return (row.height + row.slope * (x / s - 20.0)) * s; };
        const auto inside = [&] (double x, double y)
        {
            if (x < start.x)
                return start.getDistanceFrom ({ x, y }) <= radius;
            if (x > end.x)
                return end.getDistanceFrom ({ x, y }) <= radius;
            return std::abs (y - centreAt (x)) <= reach;
        };

        const auto near = juce::Rectangle<double> (start, end).expanded (radius + 2.0, reach + 2.0);
        double worst = 0.0;
        juce::Point<int> worstAt;
        int strayPixels = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            double sum = 0.0;
            for (int y = 0; y < image.getHeight(); ++y)
            {
                const double cover = image.getPixelAt (x, y).getRed() / 255.0;
                sum += cover;

                if (! near.contains (x + 0.5, y + 0.5))
                {
                    strayPixels += cover > 0.0 ? 1 : 0;
                    continue;
                }

                const double error = std::abs (cover - sampledCoverage (x, y, inside));
                if (error > worst)
                    std::tie (worst, worstAt) = std::make_tuple (error, juce::Point<int> (x, y));
            }

            // Down each column wholly between the ends: the thickness times sqrt (1 + slope^2).
            if (x >= start.x && x + 1 <= end.x)
            {
                EXPECT_NEAR (sum, 2.0 * reach, 0.03) << name << ": column " << x;
            }
        }

        // A coverage in 255ths, against a grid of 48 x 48 points a pixel.
        EXPECT_LE (worst, 0.03) << name << ": pixel " << worstAt.toString();
        EXPECT_EQ (strayPixels, 0) << name << ": pixels lit far from the line";
    }
}
