#include "editor/AboutButton.h"
#include "editor/EditorColours.h"
#include "editor/LogoImage.h"
#include "editor/QuarnellMark.h"
#include "editor/SidebarBlurb.h"
#include "editor/Wordmark.h"

#include "MouseEvents.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr int logoWidth = 359;
constexpr int logoHeight = 254;
constexpr float logoAspect = (float) logoWidth / (float) logoHeight;

juce::Image snapshot (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Bounds of every pixel in the region that is more than faintly covered; empty when none is.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> region)
{
    region = region.getIntersection (image.getBounds());
    int left = region.getRight(), top = region.getBottom(), right = region.getX(), bottom = region.getY();

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 32)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    return inkBounds (image, image.getBounds());
}

::testing::AssertionResult rectanglesMatch (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    constexpr float tolerance = 1.0e-4f;
    const bool match = std::abs (actual.getX() - expected.getX()) < tolerance
                       && std::abs (actual.getY() - expected.getY()) < tolerance
                       && std::abs (actual.getWidth() - expected.getWidth()) < tolerance
                       && std::abs (actual.getHeight() - expected.getHeight()) < tolerance;
    if (match)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString();
}

juce::Image renderMark (int width, int height, juce::Image (*logoSource)())
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    QuarnellMark::drawMark (g, (float) width, (float) height, logoSource);
    return image;
}

juce::Image brokenLogo()
{
    return decodeLogoImage ("not a picture");
}

// The PNG's header and its RGBA samples as stored, read without the framework's image reader,
// which premultiplies and so cannot show the colour of a transparent pixel.
struct StoredPng
{
    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1, interlace = -1;
    std::vector<juce::uint8> samples;
};

int paethPredictor (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes the per-row filters of 4-byte pixels.
std::vector<juce::uint8> unfilterRows (const juce::MemoryBlock& filtered, size_t width, size_t height)
{
    const size_t stride = width * 4;
    std::vector<juce::uint8> samples (stride * height, 0);
    if (filtered.getSize() != (stride + 1) * height)
        return {};

    const auto* in = static_cast<const juce::uint8*> (filtered.getData());
    for (size_t y = 0; y < height; ++y)
    {
        const int filter = *in++;
        auto* row = samples.data() + y * stride;
        const auto* above = y > 0 ? row - stride : nullptr;

        for (size_t i = 0; i < stride; ++i)
        {
            const int a = i >= 4 ? row[i - 4] : 0, b = above != nullptr ? above[i] : 0;
            const int c = (i >= 4 && above != nullptr) ? above[i - 4] : 0;
            const int predictions[] { 0, a, b, (a + b) / 2, paethPredictor (a, b, c) };
            if (! juce::isPositiveAndBelow (filter, 5))
                return {};
            row[i] = (juce::uint8) (in[i] + predictions[filter]);
        }
        in += stride;
    }
    return samples;
}

StoredPng readStoredPng (const juce::MemoryBlock& png)
{
    StoredPng result;
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    if (png.getSize() < 8 || std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) != 0)
        return result;

    juce::MemoryBlock compressed;
    for (size_t pos = 8; pos + 12 <= png.getSize();)
    {
        const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + pos);
        const juce::String type (juce::CharPointer_ASCII ((const char*) bytes + pos + 4), 4);
        const auto* data = bytes + pos + 8;
        if (pos + 12 + length > png.getSize())
            return result;

        if (type == "IHDR" && length == 13)
        {
            result.width = juce::ByteOrder::bigEndianInt (data);
            result.height = juce::ByteOrder::bigEndianInt (data + 4);
            result.bitDepth = data[8];
            result.colourType = data[9];
            result.interlace = data[12];
        }
        else if (type == "IDAT")
        {
            compressed.append (data, length);
        }
        pos += 12 + length;
    }

    juce::MemoryInputStream compressedStream (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&compressedStream, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock filtered;
    inflater.readIntoMemoryBlock (filtered);
    result.samples = unfilterRows (filtered, result.width, result.height);
    return result;
}

} // namespace

TEST (QuarnellMarkLayout, NameBandAndLogoRectangleAtEachSize)
{
    struct Row
    {
        const char* name;
        float width, height;
        juce::Rectangle<float> title;
        std::optional<juce::Rectangle<float>> logo;
    };

    const Row rows[] {
        { "editor size, limited by width", 269, 248, { 29, 0, 240, 40 }, juce::Rectangle<float> { 0, 57.67688f, 269, 190.32312f } },
        { "wide, limited by height", 600, 248, { 29, 0, 571, 40 }, juce::Rectangle<float> { 0, 52, 277.02362f, 196 } },
        { "lowest with a logo", 269, 72, { 29, 0, 240, 40 }, juce::Rectangle<float> { 0, 52, 28.267717f, 20 } },
        { "one pixel lower: no logo", 269, 71, { 29, 0, 240, 40 }, std::nullopt },
        { "lower than the band", 269, 30, { 29, 0, 240, 30 }, std::nullopt },
        { "narrower than the indent", 25, 248, { 25, 0, 0, 40 }, juce::Rectangle<float> { 0, 230.31198f, 25, 17.688023f } },
        { "narrowest with a logo", 20, 248, { 20, 0, 0, 40 }, juce::Rectangle<float> { 0, 233.84958f, 20, 14.150417f } },
        { "narrower than 20: no logo", 19, 248, { 19, 0, 0, 40 }, std::nullopt },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (rectanglesMatch (QuarnellMark::titleArea (row.width, row.height), row.title));

        const auto space = QuarnellMark::logoSpace (row.width, row.height);
        ASSERT_EQ (space.has_value(), row.logo.has_value());
        if (space)
        {
            EXPECT_TRUE (rectanglesMatch (QuarnellMark::fitToBottomLeft (*space, logoAspect), *row.logo));
        }
    }
}

// The logo's own ink, scaled into the rectangle, is where the mark's ink below the name lies.
TEST (QuarnellMarkDrawing, LogoIsScaledIntoItsRectangle)
{
    const auto logoInk = inkBounds (getLogoImage()).toFloat();
    ASSERT_FALSE (logoInk.isEmpty());

    struct Row { const char* name; int width, height; juce::Rectangle<float> logo; };
    const Row rows[] {
        { "editor size", 269, 248, { 0, 57.67688f, 269, 190.32312f } },
        { "wide", 600, 248, { 0, 52, 277.02362f, 196 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        QuarnellMark mark;
        const auto image = snapshot (mark, row.width, row.height);

        const auto name = inkBounds (image, { 0, 0, row.width, 40 });
        EXPECT_GE (name.getX(), 29);
        EXPECT_LT (name.getX(), 36);

        const float scale = row.logo.getWidth() / (float) logoWidth;
        const auto expected = (logoInk * scale) + row.logo.getPosition();
        const auto drawn = inkBounds (image, { 0, 40, row.width, row.height - 40 }).toFloat();
        EXPECT_TRUE (expected.expanded (1.5f).contains (drawn) && drawn.expanded (1.5f).contains (expected))
            << "drawn " << drawn.toString() << ", expected " << expected.toString();
    }
}

TEST (QuarnellMarkDrawing, NoRoomForTheLogoLeavesOnlyTheNameAndNarrowNamesFallOutside)
{
    QuarnellMark mark;

    const auto low = snapshot (mark, 269, 71);
    EXPECT_FALSE (inkBounds (low, { 0, 0, 269, 40 }).isEmpty());
    EXPECT_TRUE (inkBounds (low, { 0, 40, 269, 31 }).isEmpty());

    // The band starts at the right edge, so only the logo shows.
    const auto narrow = snapshot (mark, 25, 248);
    EXPECT_TRUE (inkBounds (narrow, { 0, 0, 25, 52 }).isEmpty());
    EXPECT_FALSE (inkBounds (narrow, { 0, 52, 25, 196 }).isEmpty());
}

TEST (LogoData, TextIsStandardBase64OnOneLine)
{
    const juce::String text (logoPngBase64());
    ASSERT_GT (text.length(), 0);
    EXPECT_EQ (text.length() % 4, 0);

    const auto body = text.trimCharactersAtEnd ("=");
    EXPECT_LE (text.length() - body.length(), 2);
    EXPECT_TRUE (body.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
}

TEST (LogoData, IsAnRgbaPngOfBlackLineArtOnTransparency)
{
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, logoPngBase64()));
    const auto stored = readStoredPng (png.getMemoryBlock());

    EXPECT_EQ (stored.width, (juce::uint32) logoWidth);
    EXPECT_EQ (stored.height, (juce::uint32) logoHeight);
    EXPECT_EQ (stored.bitDepth, 8);
    EXPECT_EQ (stored.colourType, 6);
    EXPECT_EQ (stored.interlace, 0);
    ASSERT_EQ (stored.samples.size(), (size_t) logoWidth * logoHeight * 4) << "image data does not inflate";

    int colouredPixels = 0, transparent = 0, opaque = 0;
    for (size_t p = 0; p < stored.samples.size(); p += 4)
    {
        colouredPixels += (stored.samples[p] | stored.samples[p + 1] | stored.samples[p + 2]) != 0;
        transparent += stored.samples[p + 3] == 0;
        opaque += stored.samples[p + 3] == 255;
    }

    EXPECT_EQ (colouredPixels, 0);
    EXPECT_GT (transparent, 0);
    EXPECT_GT (opaque, 0);
}

TEST (LogoImage, DecodesAtItsSizeOnceAndCopiesShareThePixels)
{
    const auto first = getLogoImage();
    const auto second = getLogoImage();

    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), logoWidth);
    EXPECT_EQ (first.getHeight(), logoHeight);
    EXPECT_TRUE (first.hasAlphaChannel());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (LogoImage, TextsThatHoldNoPictureDecodeToAnEmptyImage)
{
    const juce::String logo (logoPngBase64());
    const int middle = logo.length() / 2;
    const auto corrupted = logo.replaceSection (middle, 1, logo[middle] == 'A' ? "B" : "A");

    struct Row { const char* name; juce::String text; };
    const Row rows[] {
        { "empty", {} },
        { "not base64", "not a picture" },
        { "base64 of text", "aGVsbG8gd29ybGQ=" },
        { "a PNG signature alone", "iVBORw0KGgo=" },
        { "the logo cut in half", logo.substring (0, logo.length() / 2) },
        { "the logo with its image data changed", corrupted },
    };

    for (const auto& row : rows)
        EXPECT_FALSE (decodeLogoImage (row.text).isValid()) << row.name;
}

TEST (QuarnellMarkDrawing, ABrokenLogoLeavesTheNameDrawn)
{
    const auto image = renderMark (269, 248, brokenLogo);

    EXPECT_FALSE (inkBounds (image, { 0, 0, 269, 40 }).isEmpty());
    EXPECT_TRUE (inkBounds (image, { 0, 40, 269, 208 }).isEmpty());
}

TEST (AboutButtonClick, AnyReleaseRunsTheActionOncePressesDoNot)
{
    struct Row { const char* name; juce::Point<float> position; juce::ModifierKeys modifiers; int clicks; bool dragged; };
    const Row rows[] {
        { "left", { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 1, false },
        { "right", { 10, 10 }, juce::ModifierKeys::rightButtonModifier, 1, false },
        { "middle", { 10, 10 }, juce::ModifierKeys::middleButtonModifier, 1, false },
        { "right with shift", { 10, 10 }, juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier, 1, false },
        { "double click", { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 2, false },
        { "dragged off the button", { 300, -40 }, juce::ModifierKeys::leftButtonModifier, 1, true },
    };

    for (const auto& row : rows)
    {
        AboutButton button ("ABOUT", EditorColours::ink);
        button.setBounds (0, 0, 122, 27);
        int runs = 0;
        button.clickAction = [&runs] { ++runs; };

        const auto event = mouseEventOn (button, row.position, row.modifiers, row.clicks, row.dragged);
        button.mouseDown (event);
        button.mouseDrag (event);
        EXPECT_EQ (runs, 0) << row.name;

        button.mouseUp (event);
        EXPECT_EQ (runs, 1) << row.name;
    }
}

TEST (AboutButtonClick, AReleaseWithNoActionDoesNothing)
{
    AboutButton button ("RANDOMIZE", EditorColours::ink);
    button.setBounds (0, 0, 122, 27);

    EXPECT_NO_THROW (button.mouseUp (mouseEventOn (button, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, 1, false)));
}

TEST (AboutButtonDrawing, FillsWithItsColourAndCentresThePaperCaption)
{
    struct Row { const char* name; juce::String caption; juce::Colour colour; };
    const Row rows[] {
        { "about", juce::String::fromUTF8 ("ABOUT \xe2\x86\x92"), EditorColours::ink.withAlpha ((juce::uint8) 0x80) },
        { "randomize", "RANDOMIZE", EditorColours::ink },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AboutButton button (row.caption, row.colour);
        const auto image = snapshot (button, 122, 27);

        const auto fill = image.getPixelAt (3, 13);
        EXPECT_NEAR (fill.getAlpha(), row.colour.getAlpha(), 1);
        EXPECT_NEAR (fill.getRed(), row.colour.getRed(), 2);
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), fill.getAlpha()) << "corners are rounded";

        // Caption pixels are the light ones; their bounds are centred in the button.
        int left = 122, right = 0, top = 27, bottom = 0;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 122; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                {
                    left = juce::jmin (left, x), right = juce::jmax (right, x + 1);
                    top = juce::jmin (top, y), bottom = juce::jmax (bottom, y + 1);
                }

        ASSERT_LT (left, right);
        EXPECT_NEAR ((float) (left + right) * 0.5f, 61.0f, 2.0f);
        EXPECT_NEAR ((float) (top + bottom) * 0.5f, 13.5f, 2.0f);
    }
}

TEST (SidebarText, WordmarkIsCentredVerticallyWhateverItsHeight)
{
    Wordmark wordmark;
    const auto inEditor = inkBounds (snapshot (wordmark, 254, 46));
    const auto taller = inkBounds (snapshot (wordmark, 254, 100));

    ASSERT_FALSE (inEditor.isEmpty());
    EXPECT_LT (inEditor.getX(), 4) << "the name starts at the left edge";
    EXPECT_EQ (taller.getX(), inEditor.getX());
    EXPECT_NEAR (taller.getY() - inEditor.getY(), (100 - 46) / 2, 1);
}

TEST (SidebarText, BlurbLinesKeepTheirBoxesWhateverTheHeight)
{
    SidebarBlurb blurb;
    const auto inEditor = snapshot (blurb, 254, 44);
    const auto taller = snapshot (blurb, 254, 120);

    ASSERT_FALSE (inkBounds (inEditor).isEmpty());
    EXPECT_TRUE (inkBounds (taller, { 0, 44, 254, 76 }).isEmpty());

    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 254; ++x)
            ASSERT_EQ (taller.getPixelAt (x, y).getARGB(), inEditor.getPixelAt (x, y).getARGB()) << x << ", " << y;
}
