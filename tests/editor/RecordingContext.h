#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Renders into an image like the software renderer and records what was asked of it, in user
// coordinates: the colours set, the fonts set, each glyph's origin and each filled shape (a path's
// outline with it).
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph { int glyphNumber; float x, y; juce::Colour colour; };
    struct Shape { juce::Rectangle<float> bounds; juce::Colour colour; juce::Path outline = {}; };

    explicit RecordingContext (juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void setFill (const juce::FillType& fill) override
    {
        fills.push_back (fill.colour);
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void setFont (const juce::Font& font) override
    {
        fonts.push_back (font);
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, t.getTranslationX(), t.getTranslationY(), currentColour() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        rects.push_back ({ r, currentColour() });
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        rects.push_back ({ r.toFloat(), currentColour() });
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            rects.push_back ({ r, currentColour() });
        juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        auto outline = path;
        outline.applyTransform (t);
        paths.push_back ({ path.getBoundsTransformed (t), currentColour(), outline });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    juce::Colour currentColour() const { return fills.empty() ? juce::Colour() : fills.back(); }

    std::vector<juce::Colour> fills;
    std::vector<juce::Font> fonts;
    std::vector<Glyph> glyphs;
    std::vector<Shape> rects, paths; // ellipses and strokes arrive as paths
};

// An image of the given size with a recording context over it, for one paint.
struct RecordedPaint
{
    RecordedPaint (int width, int height, juce::Colour background = juce::Colours::white)
        : image (juce::Image::ARGB, width, height, true), context (image), g (context)
    {
        image.clear (image.getBounds(), background);
        context.fills.clear();
    }

    juce::Image image;
    RecordingContext context;
    juce::Graphics g;
};
