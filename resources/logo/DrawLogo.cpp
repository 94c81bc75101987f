// Draws the maker's logo, a ring crossed by a wave whose tail runs out along the ground and dies
// away, and writes it as PNG in standard base64 on one line:
//
//     TalvoLogoTool <output.png.base64> [output.png]
//
// The picture is black line art in the alpha channel of a 359 x 254 RGBA PNG; the tool refuses to
// write anything that is not.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr int logoWidth = 359;
constexpr int logoHeight = 254;

constexpr float ringX = 124.0f, ringY = 118.0f, ringRadius = 96.0f;
constexpr float heavyStroke = 7.0f;
constexpr float lightStroke = 4.0f;
constexpr float groundY = 228.0f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

juce::PathStrokeType strokeOf (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// A sampled curve from x0 to x1.
template <typename Curve>
juce::Path tracePath (float x0, float x1, Curve&& curve)
{
    juce::Path path;
    path.startNewSubPath (x0, curve (x0));

    for (float x = x0 + 1.0f; x < x1; x += 1.0f)
        path.lineTo (x, curve (x));

    path.lineTo (x1, curve (x1));
    return path;
}

juce::Rectangle<float> ringBounds()
{
    return juce::Rectangle<float> (2.0f * ringRadius, 2.0f * ringRadius).withCentre ({ ringX, ringY });
}

void drawRing (juce::Graphics& g)
{
    juce::Path ring;
    ring.addEllipse (ringBounds());
    g.strokePath (ring, strokeOf (heavyStroke));
}

// One and a half periods across the ring, cut off at its inner edge.
void drawInnerWave (juce::Graphics& g)
{
    const float left = ringX - ringRadius, width = 2.0f * ringRadius;
    auto wave = tracePath (left, left + width, [=] (float x)
                           { return ringY - 30.0f * std::sin (twoPi * 1.5f * (x - left) / width); });

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path inside;
    inside.addEllipse (ringBounds().reduced (heavyStroke * 0.5f));
    g.reduceClipRegion (inside);
    g.strokePath (wave, strokeOf (lightStroke));
}

// The tail leaves the ring's lower right like the stroke of a Q, meets the ground and rings out
// there as a wave that decays to a flat line.
void drawTail (juce::Graphics& g)
{
    const float angle = juce::degreesToRadians (40.0f);
    const juce::Point<float> start { ringX + 0.55f * ringRadius * std::cos (angle),
                                     ringY + 0.55f * ringRadius * std::sin (angle) };
    const juce::Point<float> landing { start.x + (groundY - start.y), groundY };

    juce::Path stroke;
    stroke.startNewSubPath (start);
    stroke.lineTo (landing);
    g.strokePath (stroke, strokeOf (heavyStroke));

    const float end = (float) logoWidth - 10.0f;
    auto ripple = tracePath (landing.x, end, [=] (float x)
                             {
                                 const float t = x - landing.x;
                                 return groundY - 14.0f * std::exp (-t / 55.0f) * std::sin (twoPi * t / 46.0f);
                             });
    g.strokePath (ripple, strokeOf (lightStroke));
}

juce::Image drawLogo()
{
    juce::Image logo (juce::Image::ARGB, logoWidth, logoHeight, true);
    juce::Graphics g (logo);
    g.setColour (juce::Colours::black);
    drawRing (g);
    drawInnerWave (g);
    drawTail (g);
    return logo;
}

// The header must say 8-bit RGBA, not interlaced, at the logo's size; the decoded picture must be
// black wherever it is not transparent.
juce::String checkPng (const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (png.getSize() < 33 || std::memcmp (bytes, signature, sizeof (signature)) != 0
        || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return "not a PNG file";

    if (juce::ByteOrder::bigEndianInt (bytes + 16) != (juce::uint32) logoWidth
        || juce::ByteOrder::bigEndianInt (bytes + 20) != (juce::uint32) logoHeight)
        return "wrong size";

    if (bytes[24] != 8 || bytes[25] != 6 || bytes[28] != 0)
        return "not 8-bit RGBA without interlacing";

    const auto decoded = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    if (decoded.getWidth() != logoWidth || decoded.getHeight() != logoHeight)
        return "does not decode at its size";

    bool anyInk = false;
    for (int y = 0; y < logoHeight; ++y)
        for (int x = 0; x < logoWidth; ++x)
        {
            const auto pixel = decoded.getPixelAt (x, y);
            if (pixel.getRed() != 0 || pixel.getGreen() != 0 || pixel.getBlue() != 0)
                return "a pixel is not black";
            anyInk = anyInk || pixel.getAlpha() != 0;
        }

    return anyInk ? juce::String() : "nothing drawn";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: TalvoLogoTool <output.png.base64> [output.png]\n";
        return 2;
    }

    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (drawLogo(), png))
    {
        std::cerr << "PNG encoding failed\n";
        return 1;
    }

    const auto problem = checkPng (png.getMemoryBlock());
    if (problem.isNotEmpty())
    {
        std::cerr << "refusing to write the logo: " << problem << "\n";
        return 1;
    }

    // One line, no newline at the end: the embedded text is exactly the base64.
    const auto base64 = juce::Base64::toBase64 (png.getData(), png.getDataSize());
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).replaceWithText (base64))
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }

    if (argc == 3 && ! juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).replaceWithData (png.getData(), png.getDataSize()))
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    std::cout << "logo: " << png.getDataSize() << " bytes of PNG, " << base64.length() << " characters of base64\n";
    return 0;
}
