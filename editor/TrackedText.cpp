#include "TrackedText.h"

namespace
{
// Vertical centre of a capital letter drawn centred in a box of the given top and height.
float capitalCentre (const juce::Font& font, float top, float height)
{
    juce::GlyphArrangement capital;
    capital.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    capital.createPath (outline);
    const auto ink = outline.getBounds();

    const float baseline = top + (height - font.getHeight()) * 0.5f + font.getAscent();
    return baseline + ink.getCentreY();
}

// One advance wide, at capital height, in the current colour.
void drawRightwardsArrow (juce::Graphics& g, const juce::Font& font, float x, float top, float height, float advance)
{
    const float cy = capitalCentre (font, top, height);
    const float x0 = x + advance * 0.12f;
    const float x1 = x + advance * 0.88f;
    const float head = advance * 0.32f;

    juce::Path arrow;
    arrow.startNewSubPath (x0, cy);
    arrow.lineTo (x1, cy);
    arrow.startNewSubPath (x1 - head, cy - head);
    arrow.lineTo (x1, cy);
    arrow.lineTo (x1 - head, cy + head);

    g.strokePath (arrow, juce::PathStrokeType (juce::jmax (1.0f, font.getHeight() * 0.08f),
                                               juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

// Characters that none of the embedded typefaces has, drawn by hand instead of as the
// missing-glyph box.
using GlyphSubstitute = void (*) (juce::Graphics&, const juce::Font&, float x, float top, float height, float advance);

struct SubstituteRow
{
    juce::juce_wchar character;
    GlyphSubstitute draw;
};

constexpr SubstituteRow glyphSubstitutes[] { { 0x2192, drawRightwardsArrow } };

GlyphSubstitute findSubstitute (juce::juce_wchar c)
{
    for (const auto& row : glyphSubstitutes)
        if (row.character == c)
            return row.draw;

    return nullptr;
}
} // namespace

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement line;
    line.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return line.getBoundingBox (0, -1, true).getWidth();
}

void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Colour colour, int justification, float tracking)
{
    if (text.isEmpty())
        return;

    const float spacing = font.getHeight() * tracking;

    float total = -spacing;
    for (auto c : text)
        total += measureTextWidth (font, juce::String::charToString (c)) + spacing;

    float start = area.getX();
    if ((justification & juce::Justification::horizontallyCentred) != 0)
        start = (area.getWidth() - total) * 0.5f + area.getX();
    else if ((justification & juce::Justification::right) != 0)
        start = area.getRight() - total;

    g.setColour (colour);
    g.setFont (font);

    float pos = start;
    for (auto c : text)
    {
        const auto character = juce::String::charToString (c);
        const float wc = measureTextWidth (font, character);

        if (auto substitute = findSubstitute (c))
            substitute (g, font, pos, area.getY(), area.getHeight(), wc);
        else
            g.drawText (character, juce::Rectangle<float> (pos, area.getY(), wc + 4.0f, area.getHeight()),
                        juce::Justification::centredLeft, false);

        pos += wc + spacing;
    }
}
