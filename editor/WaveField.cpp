#include "WaveField.h"

#include "ReadoutColours.h"

#include <array>
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

// Not-a-number goes to 0: a bare jmin would pass it on into the smoothed values for good.
float limitToUnit (float v)
{
    return v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f;
}

struct BracketLine
{
    float x1, y1, x2, y2;
};

constexpr BracketLine bracketLines[] { { 0.0f, 0.0f, 10.0f, 0.0f },       { 0.0f, 0.0f, 0.0f, 10.0f },
                                       { 225.0f, 0.0f, 215.0f, 0.0f },    { 225.0f, 0.0f, 225.0f, 10.0f },
                                       { 0.0f, 175.0f, 10.0f, 175.0f },   { 0.0f, 175.0f, 0.0f, 165.0f },
                                       { 225.0f, 175.0f, 215.0f, 175.0f }, { 225.0f, 175.0f, 225.0f, 165.0f } };

// Lines are drawn only inside the brackets, 10 pixels in from the 225 x 175 box.
const juce::Rectangle<int> lineClip { 10, 10, 205, 155 };

struct LinePoint
{
    float u;
    float envelope; // pins both ends of every line to its resting height
};

// The same for every line and frame, so worked out once.
const std::array<LinePoint, WaveField::pointsPerLine>& linePoints()
{
    static const auto points = []
    {
        std::array<LinePoint, WaveField::pointsPerLine> table {};
        for (size_t j = 0; j < table.size(); ++j)
        {
            const float u = (float) j / (float) (WaveField::pointsPerLine - 1);
            table[j] = { u, std::pow (juce::jmax (std::sin (pi * u), 0.0f), 1.3f) };
        }
        return table;
    }();
    return points;
}

// Where every line's points lie across: the same for every line and frame.
std::vector<float> lineAcross()
{
    std::vector<float> across;
    for (const auto& point : linePoints())
        across.push_back (201.0f * point.u + 12.0f);
    return across;
}
} // namespace

WaveField::WaveField() : lines (lineClip, lineAcross())
{
    lineArea.setBounds (lineClip);
    addAndMakeVisible (lineArea);
}

WaveField::LineArea::LineArea (WaveField& fieldToDraw) : field (fieldToDraw)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void WaveField::LineArea::paint (juce::Graphics& g)
{
    field.paintLines (g);
}

void WaveField::updateFromScope (const float (&left)[scopeSize], const float (&right)[scopeSize])
{
    float sumMid = 0.0f, sumSide = 0.0f, sumMotion = 0.0f, previousMid = 0.0f;

    for (int i = 0; i < scopeSize; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f;
        sumMid += mid * mid;
        sumSide += side * side;
        sumMotion += std::abs (mid - previousMid);
        previousMid = mid;
    }

    const float levelTarget = limitToUnit (std::sqrt (sumMid / (float) scopeSize) * 3.5f);
    const float widthTarget = limitToUnit (std::sqrt (sumSide / (float) scopeSize) * 5.0f);
    const float motionTarget = limitToUnit ((sumMotion / (float) scopeSize) * 9.0f);

    // Fast rise, slow fall.
    level = level + (levelTarget - level) * (levelTarget > level ? 0.3f : 0.075f);
    width = width + (widthTarget - width) * 0.12f;
    motion = motion + (motionTarget - motion) * 0.1f;

    // fmod, not remainder: the step is never negative, so this stays in 0..2 pi, where remainder
    // would swing to -pi. Only a finite value is reduced.
    const float next = level * 0.055f + (phase + 0.012f);
    phase = std::isfinite (next) ? std::fmod (next, twoPi) : 0.0f;

    // Only the lines move; the brackets outside their area stay as they are.
    lineArea.repaint();
}

void WaveField::buildLine (float t)
{
    const float swing = 24.0f * level + 5.0f;
    const float spread = 0.45f * t + 0.55f;
    const float rest = (t - 0.5f) * 100.0f + 87.5f;

    const auto& points = linePoints();

    for (size_t j = 0; j < points.size(); ++j)
    {
        const auto [u, env] = points[j];
        const float a = 0.32f * std::sin ((7.0f * motion + 15.0f) * u + 1.4f * phase + 3.5f * t);
        const float b = std::sin (7.5f * u - phase - 2.6f * t);
        const float c = std::sin (5.0f * u + phase + 4.0f * t);
        heights[j] = (a + b) * env * swing * spread + rest + c * width * 7.0f * env;
    }
}

void WaveField::paint (juce::Graphics& g)
{
    g.setColour (ReadoutColours::waveBracket);
    for (const auto& bracket : bracketLines)
        g.drawLine (bracket.x1, bracket.y1, bracket.x2, bracket.y2, 1.0f);
}

// In this component's coordinates, clipped to the lines' area. The lines are laid over the
// sidebar in one image of that area, drawn once: the framework's path filling, line by line, took
// most of the editor's time in a window.
void WaveField::paintLines (juce::Graphics& g)
{
    g.setOrigin (-lineClip.getPosition());
    lines.begin (g.getInternalContext().getPhysicalPixelScaleFactor(), ReadoutColours::waveBackground);

    // Top line first: the lower, brighter lines are drawn over it.
    for (int k = 0; k < lineCount; ++k)
    {
        const float t = (float) k / (float) (lineCount - 1);
        buildLine (t);
        lines.addLine (heights.data(), 0.45f * t + 0.65f, ReadoutColours::waveLine.withAlpha (0.54f * t + 0.16f + 0.12f * level));
    }

    lines.drawTo (g);
}
