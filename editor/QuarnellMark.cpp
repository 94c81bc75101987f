#include "QuarnellMark.h"

#include "EditorColours.h"
#include "LogoImage.h"
#include "TrackedText.h"
#include "Typefaces.h"

namespace
{
float titleHeight (float height)
{
    return juce::jmin (height, 40.0f);
}
} // namespace

juce::Rectangle<float> QuarnellMark::titleArea (float width, float height)
{
    // Narrower than the indent, the band starts at the right edge and the name falls outside.
    const float indent = juce::jmin (width, 29.0f);
    return { indent, 0.0f, width - indent, titleHeight (height) };
}

std::optional<juce::Rectangle<float>> QuarnellMark::logoSpace (float width, float height)
{
    const float th = titleHeight (height);
    const float rest = height - th;
    const float gap = juce::jmin (rest, 12.0f);
    const float h0 = rest - gap;

    if (h0 < 20.0f || width < 20.0f)
        return std::nullopt;

    return juce::Rectangle<float> { 0.0f, th + gap, width, h0 };
}

juce::Rectangle<float> QuarnellMark::fitToBottomLeft (juce::Rectangle<float> space, float aspect)
{
    const float w = space.getWidth(), h = space.getHeight();
    const bool limitedByHeight = w / aspect > h;
    const float dw = limitedByHeight ? h * aspect : w;
    const float dh = limitedByHeight ? h : w / aspect;

    return { space.getX(), (h + space.getY()) - dh, dw, dh };
}

void QuarnellMark::drawMark (juce::Graphics& g, float width, float height, juce::Image (*logoSource)())
{
    drawTrackedText (g, "QUARNELL", titleArea (width, height), makeFont (getBarlowThin(), 32.0f),
                     EditorColours::blackText, juce::Justification::centredLeft, 0.2f);

    const auto space = logoSpace (width, height);
    if (! space)
        return;

    const auto logo = logoSource();
    if (! logo.isValid())
        return;

    const float aspect = (float) logo.getWidth() / (float) logo.getHeight();
    g.drawImage (logo, fitToBottomLeft (*space, aspect),
                 juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yBottom, false);
}

void QuarnellMark::paint (juce::Graphics& g)
{
    drawMark (g, (float) getWidth(), (float) getHeight(), getLogoImage);
}
