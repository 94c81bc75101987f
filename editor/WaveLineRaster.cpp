#include "WaveLineRaster.h"

#include <cmath>
#include <cstring>

namespace
{
// A cap's columns are summed in strips no wider than this, each as wide as the disc at its middle.
constexpr float capStrip = 0.25f;

// The integral of min (max (v, 0), 1) from 0 to v.
float clampedIntegral (float v)
{
    return v <= 0.0f ? 0.0f : (v < 1.0f ? 0.5f * v * v : v - 0.5f);
}

// The mean of min (max (v, 0), 1) as v runs evenly from a to b: the share of a row of height 1,
// starting at 0, that lies above an edge running from a to b across a column.
float meanClamped (float a, float b)
{
    if (a > b)
        std::swap (a, b);
    if (b <= 0.0f)
        return 0.0f;
    if (a >= 1.0f)
        return 1.0f;
    if (b - a < 1.0e-4f)
        return juce::jlimit (0.0f, 1.0f, 0.5f * (a + b));
    return (clampedIntegral (b) - clampedIntegral (a)) / (b - a);
}
} // namespace

WaveLineRaster::WaveLineRaster (juce::Rectangle<int> areaToUse, std::vector<float> acrossToUse)
    : area (areaToUse), across (std::move (acrossToUse))
{
    deviceAcross.resize (across.size());
    deviceHeights.resize (across.size());
    slopes.resize (across.size());
    reaches.resize (across.size());
}

void WaveLineRaster::layOut (float newScale)
{
    scale = newScale;
    const int width = (int) std::ceil ((float) area.getWidth() * scale - 1.0e-3f);
    const int height = (int) std::ceil ((float) area.getHeight() * scale - 1.0e-3f);
    image = juce::Image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    coverage.assign ((size_t) image.getHeight(), 0.0f);

    for (size_t j = 0; j < across.size(); ++j)
        deviceAcross[j] = (across[j] - (float) area.getX()) * scale;

    spans.clear();
    for (size_t j = 0; j + 1 < across.size(); ++j)
    {
        const float from = deviceAcross[j], to = deviceAcross[j + 1];
        const int first = juce::jmax (0, (int) std::floor (from));
        const int last = juce::jmin (image.getWidth() - 1, (int) std::ceil (to) - 1);

        for (int column = first; column <= last; ++column)
            spans.push_back ({ column, (int) j, juce::jmax (from, (float) column), juce::jmin (to, (float) column + 1.0f) });
    }
}

void WaveLineRaster::begin (float newScale, juce::Colour background)
{
    if (newScale != scale)
        layOut (newScale);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto fill = background.getPixelARGB();

    auto* firstRow = pixels.getLinePointer (0);
    for (int x = 0; x < pixels.width; ++x)
        reinterpret_cast<juce::PixelRGB*> (firstRow + x * pixels.pixelStride)->set (fill);

    for (int y = 1; y < pixels.height; ++y)
        std::memcpy (pixels.getLinePointer (y), firstRow, (size_t) (pixels.width * pixels.pixelStride));
}

void WaveLineRaster::addLine (const float* heights, float thickness, juce::Colour colour)
{
    const size_t last = across.size() - 1;
    const float radius = thickness * scale * 0.5f;

    // Heights far outside the image (or not numbers) are held just outside it, where they draw
    // nothing, so that every row index stays an integer.
    const float outside = (float) (image.getHeight() + image.getWidth()) + thickness * scale;
    for (size_t j = 0; j <= last; ++j)
    {
        const float y = (heights[j] - (float) area.getY()) * scale;
        deviceHeights[j] = y > -outside ? juce::jmin (y, 2.0f * outside) : -outside;
    }

    // A band of perpendicular width w reaches w / 2 sqrt (1 + slope^2) above and below its centre.
    for (size_t j = 0; j < last; ++j)
    {
        slopes[j] = (deviceHeights[j + 1] - deviceHeights[j]) / (deviceAcross[j + 1] - deviceAcross[j]);
        reaches[j] = radius * std::sqrt (1.0f + slopes[j] * slopes[j]);
    }

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto source = colour.getPixelARGB();
    const int firstColumn = juce::jmax (0, (int) std::floor (deviceAcross[0] - radius));
    const int lastColumn = juce::jmin (image.getWidth() - 1, (int) std::floor (deviceAcross[last] + radius));

    auto span = spans.begin();
    for (int column = firstColumn; column <= lastColumn; ++column)
    {
        RowRange rows;

        while (span != spans.end() && span->column < column)
            ++span;
        for (; span != spans.end() && span->column == column; ++span)
            addSpan (*span, rows);

        addCap (column, deviceAcross[0], deviceHeights[0], radius, true, rows);
        addCap (column, deviceAcross[last], deviceHeights[last], radius, false, rows);
        blendColumn (pixels, column, rows, source);
    }
}

// Each row takes the area between the band's lower and upper edge, both straight across the span.
void WaveLineRaster::addSpan (const Span& span, RowRange& rows)
{
    const auto j = (size_t) span.segment;
    const float centreFrom = deviceHeights[j] + slopes[j] * (span.from - deviceAcross[j]);
    const float centreTo = deviceHeights[j] + slopes[j] * (span.to - deviceAcross[j]);
    const float reach = reaches[j], width = span.to - span.from;

    const float topFrom = centreFrom - reach, topTo = centreTo - reach;
    const float bottomFrom = centreFrom + reach, bottomTo = centreTo + reach;
    const int firstRow = juce::jmax (0, (int) std::floor (juce::jmin (topFrom, topTo)));
    const int lastRow = juce::jmin ((int) coverage.size() - 1, (int) std::floor (juce::jmax (bottomFrom, bottomTo)));

    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto r = (float) row;
        coverage[(size_t) row] += width * (meanClamped (bottomFrom - r, bottomTo - r) - meanClamped (topFrom - r, topTo - r));
    }

    rows.top = juce::jmin (rows.top, firstRow);
    rows.bottom = juce::jmax (rows.bottom, lastRow);
}

// The half of the disc about an end that lies beyond it: before the first point or after the last.
void WaveLineRaster::addCap (int column, float endX, float endY, float radius, bool beforeEnd, RowRange& rows)
{
    const float from = juce::jmax ((float) column, beforeEnd ? endX - radius : endX);
    const float to = juce::jmin ((float) column + 1.0f, beforeEnd ? endX : endX + radius);
    if (to <= from)
        return;

    const int strips = (int) std::ceil ((to - from) / capStrip);
    const float stripWidth = (to - from) / (float) strips;

    for (int i = 0; i < strips; ++i)
    {
        const float dx = from + ((float) i + 0.5f) * stripWidth - endX;
        const float halfHeight = std::sqrt (juce::jmax (0.0f, radius * radius - dx * dx));
        addCoverage (endY - halfHeight, endY + halfHeight, stripWidth, rows);
    }
}

void WaveLineRaster::addCoverage (float top, float bottom, float width, RowRange& rows)
{
    const int firstRow = juce::jmax (0, (int) std::floor (top));
    const int lastRow = juce::jmin ((int) coverage.size() - 1, (int) std::floor (bottom));

    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto r = (float) row;
        coverage[(size_t) row] += width * (juce::jlimit (r, r + 1.0f, bottom) - juce::jlimit (r, r + 1.0f, top));
    }

    rows.top = juce::jmin (rows.top, firstRow);
    rows.bottom = juce::jmax (rows.bottom, lastRow);
}

// The colour scaled by the coverage and laid over the pixel, as the framework's fill does with an
// anti-aliased edge; the column's coverage is left at zero for the next.
void WaveLineRaster::blendColumn (juce::Image::BitmapData& pixels, int column, RowRange rows, juce::PixelARGB source)
{
    for (int row = rows.top; row <= rows.bottom; ++row)
    {
        auto& cover = coverage[(size_t) row];
        const int level = (int) (cover * 256.0f + 0.5f); // in 256ths, as the framework's edge tables count
        cover = 0.0f;

        auto* pixel = reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (column, row));
        if (level >= 255)
            pixel->blend (source);
        else if (level > 0)
            pixel->blend (source, (juce::uint32) level);
    }
}

void WaveLineRaster::drawTo (juce::Graphics& g) const
{
    // Scaled back by the device's pixels per unit, the image lands on the device pixel for pixel.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
