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

// The steps of half a turn about a line's end, as (cos, sin) of their angles.
const std::array<juce::Point<float>, 5>& capTurns()
{
    static const auto turns = []
    {
        std::array<juce::Point<float>, 5> table {};
        for (size_t step = 0; step < table.size(); ++step)
        {
            const float angle = pi * (float) (step + 1) / (float) (table.size() + 1);
            table[step] = { std::cos (angle), std::sin (angle) };
        }
        return table;
    }();
    return turns;
}
} // namespace

WaveField::WaveField()
{
    stroke.preallocateSpace (3 * (2 * pointsPerLine + 12));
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

    // Only the lines move; the brackets outside their clip stay as they are.
    repaint (lineClip);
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
        const float x = 201.0f * u + 12.0f;
        const float y = (a + b) * env * swing * spread + rest + c * width * 7.0f * env;
        line[j] = { x, y };
    }
}

// The line's stroke with rounded ends, as an outline to fill. The lines bend gently (their
// radius of curvature stays far above their width), so each point offset along its normal gives
// the smooth joints of a curved stroke at a fraction of the general stroker's cost, which took
// most of the editor's poll.
void WaveField::buildOutline (float thickness)
{
    const float halfWidth = thickness * 0.5f;
    const size_t last = line.size() - 1;

    for (size_t j = 0; j <= last; ++j)
    {
        const auto along = line[juce::jmin (j + 1, last)] - line[j == 0 ? 0 : j - 1];
        const auto length = juce::jmax (std::sqrt (along.x * along.x + along.y * along.y), 1.0e-6f);
        offsets[j] = juce::Point<float> (-along.y / length, along.x / length) * halfWidth;
    }

    // Half a turn about an end, from one side of the line to the other.
    const auto addCap = [this] (juce::Point<float> centre, juce::Point<float> from)
    {
        const juce::Point<float> ahead { from.y, -from.x };
        for (const auto& turn : capTurns())
            stroke.lineTo (centre + from * turn.x + ahead * turn.y);
    };

    stroke.clear();
    stroke.startNewSubPath (line[0] + offsets[0]);

    for (size_t j = 1; j <= last; ++j)
        stroke.lineTo (line[j] + offsets[j]);

    addCap (line[last], offsets[last]);

    for (size_t j = last + 1; j-- > 0;)
        stroke.lineTo (line[j] - offsets[j]);

    addCap (line[0], -offsets[0]);
    stroke.closeSubPath();
}

void WaveField::paint (juce::Graphics& g)
{
    g.setColour (ReadoutColours::waveBracket);
    for (const auto& bracket : bracketLines)
        g.drawLine (bracket.x1, bracket.y1, bracket.x2, bracket.y2, 1.0f);

    const juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (lineClip);

    // Top line first: the lower, brighter lines are drawn over it.
    for (int k = 0; k < lineCount; ++k)
    {
        const float t = (float) k / (float) (lineCount - 1);
        buildLine (t);
        buildOutline (0.45f * t + 0.65f);

        // The renderer sizes its scan table by the clip, not the shape: clipping each line to its
        // own bounds keeps that table a few rows deep instead of the whole box.
        const juce::Graphics::ScopedSaveState lineState (g);
        g.reduceClipRegion (stroke.getBounds().getSmallestIntegerContainer().expanded (1));
        g.setColour (ReadoutColours::waveLine.withAlpha (0.54f * t + 0.16f + 0.12f * level));
        g.fillPath (stroke);
    }
}
