#include "WaveLineRaster.h"

#include "engine/VectorTargets.h"

#include <cmath>
#include <cstring>

namespace
{
// A cap's columns are summed in strips no wider than this, each as wide as the disc at its middle.
constexpr float capStrip = 0.25f;

// The integral of min (max (v, 0), 1) from 0 to v, without branches.
float clampedIntegral (float v)
{
    const float c = juce::jlimit (0.0f, 1.0f, v);
    return 0.5f * c * c + juce::jmax (v - 1.0f, 0.0f);
}

// The share of row r that a band covers between two edges, both straight across the column: an
// edge running from height a to b covers the mean of min (max (edge - r, 0), 1) of the row above
// it, (G (b - r) - G (a - r)) / (b - a) with G the integral of that clamp. Both edges rise by the
// same, from low to high, reach below and above the centre.
float bandCover (float low, float high, float reach, float perRise, float r)
{
    return perRise * (clampedIntegral (high + reach - r) - clampedIntegral (low + reach - r)
                      - clampedIntegral (high - reach - r) + clampedIntegral (low - reach - r));
}

// In 256ths of a pixel, as the framework's edge tables count coverage, where 255 and up is all of
// it: then a weight of 256 blends as the unweighted colour does.
int levelOf (float cover)
{
    const int level = juce::jlimit (0, 256, (int) (cover * 256.0f + 0.5f));
    return level >= 255 ? 256 : level;
}

// The colour weighted by a level and laid over the pixel, as the framework's fill does with an
// anti-aliased edge; a level of 0 leaves the pixel as it is.
void blendPixel (juce::uint8* pixel, int level, juce::PixelARGB source)
{
    reinterpret_cast<juce::PixelRGB*> (pixel)->blend (source, (juce::uint32) level);
}

// The segment whose span across holds x, the last one for x at or past its end, and how far
// along it x lies, 0 to 1. At a point between two segments either gives the same height.
std::pair<int, float> placeAlong (const std::vector<float>& across, float x)
{
    int segment = 0;
    while (segment + 2 < (int) across.size() && across[(size_t) segment + 1] <= x)
        ++segment;

    const float from = across[(size_t) segment], to = across[(size_t) segment + 1];
    return { segment, (x - from) / (to - from) };
}
} // namespace

WaveLineRaster::WaveLineRaster (juce::Rectangle<int> areaToUse, std::vector<float> acrossToUse)
    : area (areaToUse), across (std::move (acrossToUse))
{
    deviceAcross.resize (across.size());
    deviceHeights.resize (across.size());
}

void WaveLineRaster::layOut (float newScale)
{
    scale = newScale;
    const int width = (int) std::ceil ((float) area.getWidth() * scale - 1.0e-3f);
    const int height = (int) std::ceil ((float) area.getHeight() * scale - 1.0e-3f);
    image = juce::Image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    imageHeight = image.getHeight();
    coverage.assign ((size_t) imageHeight, 0.0f);

    for (size_t j = 0; j < across.size(); ++j)
        deviceAcross[j] = (across[j] - (float) area.getX()) * scale;

    const float start = deviceAcross.front(), end = deviceAcross.back();
    firstPartColumn = juce::jmax (0, (int) std::floor (start));
    const int lastPartColumn = juce::jmin (image.getWidth() - 1, (int) std::ceil (end) - 1);

    parts.clear();
    widths.clear();
    for (int column = firstPartColumn; column <= lastPartColumn; ++column)
    {
        const float from = juce::jmax (start, (float) column), to = juce::jmin (end, (float) column + 1.0f);
        const auto [fromSegment, fromShare] = placeAlong (deviceAcross, from);
        const auto [toSegment, toShare] = placeAlong (deviceAcross, to);
        parts.push_back ({ fromSegment, toSegment, fromShare, toShare });
        widths.push_back (to - from);
    }

    for (auto* quantity : { &centreFroms, &centreTos, &lows, &highs, &reaches, &perRises })
        quantity->resize (parts.size());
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

    measureBands (radius);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto source = colour.getPixelARGB();
    const float start = deviceAcross[0], end = deviceAcross[last];
    const int firstColumn = juce::jmax (0, (int) std::floor (start - radius));
    const int lastColumn = juce::jmin (image.getWidth() - 1, (int) std::floor (end + radius));

    for (int column = firstColumn; column <= lastColumn; ++column)
    {
        const auto part = (size_t) (column - firstPartColumn);
        const bool hasBand = column >= firstPartColumn && part < parts.size();
        const bool beforeStart = (float) column <= start;

        if (hasBand && ! beforeStart && part + columnBlock <= parts.size() && (float) (column + columnBlock) <= end)
        {
            drawBands (pixels, column, source);
            column += columnBlock - 1;
            continue;
        }

        // The columns of the ends, and the few left over before them, add up what covers them.
        RowRange rows;
        if (hasBand)
            addBand (part, rows);
        if (beforeStart)
            addCap (column, start, deviceHeights[0], radius, true, rows);
        if ((float) column + 1.0f > end)
            addCap (column, end, deviceHeights[last], radius, false, rows);

        blendColumn (pixels, column, rows, source);
    }
}

// A band of perpendicular width w reaches w / 2 sqrt (1 + slope^2) above and below its centre.
// Worked out for every column before any is drawn, one quantity to an array, so that neighbouring
// columns go as one vector and one column's divisions need not wait for the one before.
TALVO_VECTOR_CLONES
void WaveLineRaster::measureBands (float radius)
{
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto& part = parts[i];
        const auto from = (size_t) part.fromSegment, to = (size_t) part.toSegment;
        centreFroms[i] = deviceHeights[from] + part.fromShare * (deviceHeights[from + 1] - deviceHeights[from]);
        centreTos[i] = deviceHeights[to] + part.toShare * (deviceHeights[to + 1] - deviceHeights[to]);
    }

    // An edge that is all but level is tilted by a hair, so that its rise can be divided by.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        lows[i] = juce::jmin (centreFroms[i], centreTos[i]);
        highs[i] = juce::jmax (centreFroms[i], centreTos[i], lows[i] + 1.0e-3f);
        perRises[i] = widths[i] / (highs[i] - lows[i]);
    }

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const float slope = (centreTos[i] - centreFroms[i]) / widths[i];
        reaches[i] = radius * std::sqrt (1.0f + slope * slope);
    }
}

// Four neighbouring columns that hold nothing but the band, as one vector, row by row down from
// each column's first, blended straight into the pixels.
TALVO_VECTOR_CLONES
void WaveLineRaster::drawBands (juce::Image::BitmapData& pixels, int column, juce::PixelARGB source)
{
    const auto part = (size_t) (column - firstPartColumn);
    const float* low = lows.data() + part;
    const float* high = highs.data() + part;
    const float* reach = reaches.data() + part;
    const float* perRise = perRises.data() + part;

    int first[columnBlock], last[columnBlock];
    int rowsDown = 0;
    for (int i = 0; i < columnBlock; ++i)
    {
        first[i] = juce::jmax (0, (int) std::floor (low[i] - reach[i]));
        last[i] = juce::jmin (imageHeight - 1, (int) std::floor (high[i] + reach[i]));
        rowsDown = juce::jmax (rowsDown, last[i] - first[i]);
    }

    for (int k = 0; k <= rowsDown; ++k)
    {
        int levels[columnBlock];
        for (int i = 0; i < columnBlock; ++i)
            levels[i] = levelOf (bandCover (low[i], high[i], reach[i], perRise[i], (float) (first[i] + k)));

        for (int i = 0; i < columnBlock; ++i)
            if (first[i] + k <= last[i])
                blendPixel (pixels.getPixelPointer (column + i, first[i] + k), levels[i], source);
    }
}

void WaveLineRaster::addBand (size_t part, RowRange& rows)
{
    const float low = lows[part], high = highs[part], reach = reaches[part], perRise = perRises[part];
    const int firstRow = juce::jmax (0, (int) std::floor (low - reach));
    const int lastRow = juce::jmin (imageHeight - 1, (int) std::floor (high + reach));

    for (int row = firstRow; row <= lastRow; ++row)
        coverage[(size_t) row] += bandCover (low, high, reach, perRise, (float) row);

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
    const int lastRow = juce::jmin (imageHeight - 1, (int) std::floor (bottom));

    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto r = (float) row;
        coverage[(size_t) row] += width * (juce::jlimit (r, r + 1.0f, bottom) - juce::jlimit (r, r + 1.0f, top));
    }

    rows.top = juce::jmin (rows.top, firstRow);
    rows.bottom = juce::jmax (rows.bottom, lastRow);
}

// The column's coverage is left at zero for the next.
void WaveLineRaster::blendColumn (juce::Image::BitmapData& pixels, int column, RowRange rows, juce::PixelARGB source)
{
    for (int row = rows.top; row <= rows.bottom; ++row)
    {
        blendPixel (pixels.getPixelPointer (column, row), levelOf (coverage[(size_t) row]), source);
        coverage[(size_t) row] = 0.0f;
    }
}

void WaveLineRaster::drawTo (juce::Graphics& g) const
{
    // Scaled back by the device's pixels per unit, the image lands on the device pixel for pixel.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
