#include "editor/ActivityBar.h"
#include "editor/EditorColours.h"
#include "editor/OutMeter.h"
#include "editor/ReadoutColours.h"
#include "editor/StatReadout.h"
#include "editor/WaveField.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

using SampleAt = float (*) (int index);

struct ScopeBlock
{
    ScopeBlock (SampleAt leftAt, SampleAt rightAt)
    {
        for (int i = 0; i < WaveField::scopeSize; ++i)
        {
            left[i] = leftAt (i);
            right[i] = rightAt (i);
        }
    }

    float left[WaveField::scopeSize];
    float right[WaveField::scopeSize];
};

float zero (int) { return 0.0f; }
float half (int) { return 0.5f; }

struct FieldState
{
    float level, width, motion, phase;
};

void setState (WaveField& field, FieldState s)
{
    field.level = s.level;
    field.width = s.width;
    field.motion = s.motion;
    field.phase = s.phase;
}

void expectState (const WaveField& field, FieldState expected, const std::string& row, float tolerance = 1.0e-5f)
{
    EXPECT_NEAR (field.level, expected.level, tolerance) << row << ": level";
    EXPECT_NEAR (field.width, expected.width, tolerance) << row << ": width";
    EXPECT_NEAR (field.motion, expected.motion, tolerance) << row << ": motion";
    EXPECT_NEAR (field.phase, expected.phase, tolerance) << row << ": phase";
}

juce::Image render (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    return component.createComponentSnapshot (component.getLocalBounds());
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}
} // namespace

//==============================================================================
// One call from rest: each value moves a fixed share of the way to its target, so the share
// read back is the target the block produced.
TEST (WaveField, TargetsOfABlockFromRest)
{
    struct Row
    {
        const char* name;
        SampleAt left, right;
        float levelTarget, widthTarget, motionTarget;
    };

    const Row rows[] {
        { "silence", zero, zero, 0.0f, 0.0f, 0.0f },
        // The first difference is taken against a zero before the block.
        { "constant 0.5 in both", half, half, 1.0f, 0.0f, 0.5f * 9.0f / 512.0f },
        { "alternating 0.01 in both", [] (int i) { return i % 2 == 0 ? 0.01f : -0.01f; },
          [] (int i) { return i % 2 == 0 ? 0.01f : -0.01f; }, 0.035f, 0.0f, (0.01f + 511.0f * 0.02f) / 512.0f * 9.0f },
        { "alternating 0.2 in both", [] (int i) { return i % 2 == 0 ? 0.2f : -0.2f; },
          [] (int i) { return i % 2 == 0 ? 0.2f : -0.2f; }, 0.7f, 0.0f, 1.0f },
        { "anti-phase 0.1", [] (int) { return 0.1f; }, [] (int) { return -0.1f; }, 0.0f, 0.5f, 0.0f },
        { "anti-phase 0.5", half, [] (int) { return -0.5f; }, 0.0f, 1.0f, 0.0f },
        { "left alone 0.2", [] (int) { return 0.2f; }, zero, 0.35f, 0.5f, 0.1f * 9.0f / 512.0f },
    };

    for (const auto& row : rows)
    {
        WaveField field;
        const ScopeBlock block (row.left, row.right);
        field.updateFromScope (block.left, block.right);

        const float level = 0.3f * row.levelTarget;
        expectState (field, { level, 0.12f * row.widthTarget, 0.1f * row.motionTarget, level * 0.055f + 0.012f },
                     row.name);
    }
}

TEST (WaveField, SilenceDecaysByFixedSharesPerCall)
{
    struct Row
    {
        FieldState start;
        int calls;
    };

    const Row rows[] { { { 1.0f, 1.0f, 1.0f, 0.0f }, 1 }, { { 0.6f, 0.4f, 0.2f, 0.0f }, 10 }, { { 1.0f, 1.0f, 1.0f, 0.0f }, 60 } };

    const ScopeBlock silence (zero, zero);

    for (const auto& row : rows)
    {
        WaveField field;
        setState (field, row.start);

        double phase = 0.0;
        for (int n = 1; n <= row.calls; ++n)
        {
            field.updateFromScope (silence.left, silence.right);
            phase += row.start.level * std::pow (0.925, n) * 0.055 + 0.012;
        }

        const auto name = "from level " + std::to_string (row.start.level) + " after " + std::to_string (row.calls);
        expectState (field,
                     { row.start.level * (float) std::pow (0.925, row.calls), row.start.width * (float) std::pow (0.88, row.calls),
                       row.start.motion * (float) std::pow (0.9, row.calls), (float) std::fmod (phase, (double) twoPi) },
                     name);
    }
}

TEST (WaveField, LevelRisesFastAndFallsSlowly)
{
    const auto sineAt = [] (int i) { return std::sin ((float) i * 0.1f); };

    WaveField loud;
    const ScopeBlock fullScale (sineAt, sineAt);
    loud.updateFromScope (fullScale.left, fullScale.right);
    EXPECT_NEAR (loud.level, 0.3f, 1.0e-6f) << "first full-scale block";
    loud.updateFromScope (fullScale.left, fullScale.right);
    EXPECT_NEAR (loud.level, 0.51f, 1.0e-6f) << "second full-scale block";

    // A constant c in both channels gives a level target of 3.5 c.
    struct Row
    {
        const char* name;
        SampleAt sample;
        float expected;
    };

    const Row rows[] {
        { "target 0.7 above 0.5 rises by 0.3 of the gap", [] (int) { return 0.2f; }, 0.56f },
        { "target 0.2 below 0.5 falls by 0.075 of the gap", [] (int) { return 0.2f / 3.5f; }, 0.4775f },
        { "target equal stays", [] (int) { return 0.5f / 3.5f; }, 0.5f },
    };

    for (const auto& row : rows)
    {
        WaveField field;
        field.level = 0.5f;
        const ScopeBlock block (row.sample, row.sample);
        field.updateFromScope (block.left, block.right);
        EXPECT_NEAR (field.level, row.expected, 1.0e-5f) << row.name;
    }
}

TEST (WaveField, PhaseStepsWithTheLevelAndWrapsAtTwoPi)
{
    struct Row
    {
        const char* name;
        float startLevel, startPhase, expected;
    };

    // From silence, the level after the call is 0.925 of the one before it.
    const Row rows[] {
        { "at rest", 0.0f, 0.0f, 0.012f },
        { "at rest, mid-turn", 0.0f, 1.0f, 1.012f },
        { "past half a turn stays positive", 0.0f, 4.0f, 4.012f },
        { "loud", 1.0f, 1.0f, 1.0f + 0.925f * 0.055f + 0.012f },
        { "wraps at rest", 0.0f, 6.28f, 6.292f - twoPi },
        { "wraps loud", 1.0f, 6.25f, 6.25f + 0.925f * 0.055f + 0.012f - twoPi },
        { "not a number restarts", 0.0f, notANumber, 0.0f },
        { "infinite restarts", 0.0f, infinity, 0.0f },
    };

    const ScopeBlock silence (zero, zero);

    for (const auto& row : rows)
    {
        WaveField field;
        field.level = row.startLevel;
        field.phase = row.startPhase;
        field.updateFromScope (silence.left, silence.right);
        EXPECT_NEAR (field.phase, row.expected, 1.0e-5f) << row.name;
    }
}

TEST (WaveField, PhaseStaysInOneTurnOverALongLoudRun)
{
    WaveField field;
    const ScopeBlock loud (half, [] (int) { return -0.5f; });
    const ScopeBlock fullScale (half, half);

    for (int n = 0; n < 20000; ++n)
    {
        const auto& block = n % 2 == 0 ? loud : fullScale;
        const float before = field.phase;
        field.updateFromScope (block.left, block.right);

        ASSERT_GE (field.phase, 0.0f) << "call " << n;
        ASSERT_LT (field.phase, twoPi) << "call " << n;

        const float step = field.phase >= before ? field.phase - before : field.phase + twoPi - before;
        ASSERT_NEAR (step, field.level * 0.055f + 0.012f, 1.0e-4f) << "call " << n;
    }
}

// A bad sample must leave every value defined, so the display follows the audio again as soon as
// it recovers. Not-a-number counts as silence for a target, infinity as full scale.
TEST (WaveField, BadSamplesLeaveTheValuesDefined)
{
    struct BadSample
    {
        bool left;
        int index;
        float value;
    };

    struct Row
    {
        const char* name;
        std::vector<BadSample> samples;
        float levelTarget, widthTarget, motionTarget;
    };

    const Row rows[] {
        { "not a number on the left", { { true, 100, notANumber } }, 0.0f, 0.0f, 0.0f },
        { "infinity on the right", { { false, 7, infinity } }, 1.0f, 1.0f, 1.0f },
        { "minus infinity first on the left", { { true, 0, -infinity } }, 1.0f, 1.0f, 1.0f },
        // Side is infinity minus infinity.
        { "infinity in both", { { true, 300, infinity }, { false, 300, infinity } }, 1.0f, 0.0f, 1.0f },
        // The second difference is infinity minus infinity.
        { "two infinities in a row", { { true, 10, infinity }, { true, 11, infinity } }, 1.0f, 1.0f, 0.0f },
    };

    const FieldState running { 0.5f, 0.5f, 0.5f, 1.0f };
    const ScopeBlock fullScale (half, half);

    for (const auto& row : rows)
    {
        ScopeBlock bad (zero, zero);
        for (const auto& sample : row.samples)
            (sample.left ? bad.left : bad.right)[sample.index] = sample.value;

        WaveField field;
        setState (field, running);
        field.updateFromScope (bad.left, bad.right);

        const float k = row.levelTarget > running.level ? 0.3f : 0.075f;
        const float level = running.level + (row.levelTarget - running.level) * k;
        expectState (field,
                     { level, running.width + (row.widthTarget - running.width) * 0.12f,
                       running.motion + (row.motionTarget - running.motion) * 0.1f, running.phase + level * 0.055f + 0.012f },
                     row.name);

        // Recovered audio moves the values on by the ordinary rule.
        const FieldState afterBad { field.level, field.width, field.motion, field.phase };
        field.updateFromScope (fullScale.left, fullScale.right);
        const float recovered = afterBad.level + (1.0f - afterBad.level) * 0.3f;
        expectState (field,
                     { recovered, afterBad.width * 0.88f, afterBad.motion + (0.5f * 9.0f / 512.0f - afterBad.motion) * 0.1f,
                       afterBad.phase + recovered * 0.055f + 0.012f },
                     std::string (row.name) + ", then full scale");
    }

    const ScopeBlock allBad ([] (int) { return notANumber; }, [] (int) { return infinity; });
    WaveField field;
    setState (field, running);
    field.updateFromScope (allBad.left, allBad.right);
    expectState (field, { 0.4625f, 0.44f, 0.45f, 1.0f + 0.4625f * 0.055f + 0.012f }, "every sample bad");
}

//==============================================================================
namespace
{
// The display as the window shows it, at `scale` device pixels per unit, over the sidebar colour
// that the editor paints behind it.
juce::Image renderOverSidebar (WaveField& field, int scale)
{
    field.setSize (254, 175);
    juce::Image image (juce::Image::ARGB, 254 * scale, 175 * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (EditorColours::sidebar);
    field.paintEntireComponent (g, true);
    return image;
}

// How far a pixel has risen from the sidebar towards white, its three channels summed: a white
// line's pixel rises in proportion to its coverage.
int riseOf (juce::Colour c)
{
    const auto s = EditorColours::sidebar;
    return c.getRed() + c.getGreen() + c.getBlue() - s.getRed() - s.getGreen() - s.getBlue();
}

// What the framework's own fill of white at each alpha byte makes of the sidebar colour.
const std::array<juce::Colour, 256>& whiteOverSidebar()
{
    static const auto table = []
    {
        std::array<juce::Colour, 256> colours;
        juce::Image pixel (juce::Image::ARGB, 1, 1, true);
        for (int alpha = 0; alpha < 256; ++alpha)
        {
            juce::Graphics g (pixel);
            g.fillAll (EditorColours::sidebar);
            g.setColour (ReadoutColours::waveLine.withAlpha ((juce::uint8) alpha));
            g.fillRect (0, 0, 1, 1);
            colours[(size_t) alpha] = pixel.getPixelAt (0, 0);
        }
        return colours;
    }();
    return table;
}

// The alpha bytes whose white over the sidebar comes nearest a fully covered pixel: several where
// neighbouring bytes round to the same colour.
juce::Range<int> alphaOf (juce::Colour c)
{
    const auto distance = [c] (juce::Colour r)
    { return std::abs (c.getRed() - r.getRed()) + std::abs (c.getGreen() - r.getGreen()) + std::abs (c.getBlue() - r.getBlue()); };

    juce::Range<int> nearest;
    int best = std::numeric_limits<int>::max();
    for (int alpha = 0; alpha < 256; ++alpha)
    {
        const int d = distance (whiteOverSidebar()[(size_t) alpha]);
        if (d < best)
            nearest = { alpha, alpha };
        else if (d == best)
            nearest = nearest.getUnionWith (alpha);
        best = juce::jmin (best, d);
    }
    return nearest;
}

// One pixel column of a line, read from the pixels of the rows inside `window` (in units).
struct ColumnReading
{
    double centre;       // coverage-weighted mean height, in units
    double extent;       // summed coverage down the column, in units
    juce::Colour full;   // the most covered pixel
    int fullPixels;      // how many pixels are that covered: two or more make a fully covered core
};

ColumnReading readColumn (const juce::Image& image, int scale, int column, juce::Range<double> window)
{
    const int top = (int) std::ceil (window.getStart() * scale), bottom = (int) std::floor (window.getEnd() * scale);

    ColumnReading reading { 0.0, 0.0, EditorColours::sidebar, 0 };
    for (int row = top; row < bottom; ++row)
    {
        const auto c = image.getPixelAt (column, row);
        if (riseOf (c) > riseOf (reading.full))
            reading = { 0.0, 0.0, c, 0 };
        if (c == reading.full)
            ++reading.fullPixels;
    }

    double coverage = 0.0, moment = 0.0;
    for (int row = top; row < bottom; ++row)
    {
        const double cover = (double) riseOf (image.getPixelAt (column, row)) / (double) juce::jmax (1, riseOf (reading.full));
        coverage += cover;
        moment += cover * (row + 0.5);
    }

    reading.centre = coverage > 0.0 ? moment / coverage / scale : 0.0;
    reading.extent = coverage / scale;
    return reading;
}

// Point u (0..1) of line k's centre as the display's formula gives it, in double precision.
juce::Point<double> centreLinePoint (FieldState s, int k, double u)
{
    const double t = k / 12.0;
    const double env = std::pow (std::max (std::sin (3.141592653589793 * u), 0.0), 1.3);
    const double a = 0.32 * std::sin ((7.0 * s.motion + 15.0) * u + 1.4 * s.phase + 3.5 * t);
    const double b = std::sin (7.5 * u - s.phase - 2.6 * t);
    const double c = std::sin (5.0 * u + s.phase + 4.0 * t);
    const double swing = (a + b) * env * (24.0 * s.level + 5.0) * (0.45 * t + 0.55);
    return { 201.0 * u + 12.0, swing + ((t - 0.5) * 100.0 + 87.5) + c * s.width * 7.0 * env };
}

double uAt (double x) { return (x - 12.0) / 201.0; }
} // namespace

TEST (WaveField, StillDrawsLinesAfterABadBlock)
{
    WaveField field;
    ScopeBlock bad (half, half);
    bad.left[40] = notANumber;
    bad.right[41] = infinity;
    field.updateFromScope (bad.left, bad.right);

    const auto image = renderOverSidebar (field, 1);
    int lit = 0;
    for (int y = 10; y < 165; ++y)
        for (int x = 10; x < 215; ++x)
            if (image.getPixelAt (x, y) != EditorColours::sidebar)
                ++lit;

    EXPECT_GT (lit, 1500) << "the thirteen lines cover far more than this";
}

// The lines' area is painted with nothing behind it in a window, so it must cover every pixel of
// itself at any scale, or what was there before shows through.
TEST (WaveField, LinesAreaCoversEveryPixelOfItself)
{
    WaveField field;
    setState (field, { 0.6f, 0.3f, 0.5f, 2.0f });
    field.setSize (254, 175);

    ASSERT_EQ (field.getNumChildComponents(), 1);
    auto& area = *field.getChildComponent (0);
    ASSERT_TRUE (area.isOpaque());
    EXPECT_EQ (area.getBounds(), juce::Rectangle<int> (10, 10, 205, 155));

    // Drawn over two different colours, a pixel that it covers comes out the same.
    const auto drawOver = [&area] (juce::Colour underneath, float scale)
    {
        juce::Image image (juce::Image::ARGB, (int) std::ceil (205.0f * scale), (int) std::ceil (155.0f * scale), true);
        juce::Graphics g (image);
        g.fillAll (underneath);
        g.addTransform (juce::AffineTransform::scale (scale));
        area.paintEntireComponent (g, true);
        return image;
    };

    for (float scale : { 1.0f, 2.0f, 1.5f, 1.25f })
    {
        const auto overMagenta = drawOver (juce::Colours::magenta, scale), overGreen = drawOver (juce::Colours::lime, scale);

        // Only the pixels wholly inside the area at this scale.
        int uncovered = 0;
        for (int y = 0; y < (int) (155.0f * scale); ++y)
            for (int x = 0; x < (int) (205.0f * scale); ++x)
                uncovered += overMagenta.getPixelAt (x, y) != overGreen.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (uncovered, 0) << "scale " << scale;
    }
}

TEST (WaveField, DrawsBracketsAndLinesInsideTheBoxOnly)
{
    constexpr int scale = 4;
    WaveField field;
    const auto image = renderOverSidebar (field, scale);
    const auto pixelAt = [&image] (juce::Point<float> p) { return image.getPixelAt ((int) (p.x * scale), (int) (p.y * scale)); };

    // The brackets' 1-unit lines are centred on the box's edges: their inner halves lie in it.
    const juce::Point<float> bracketPoints[] { { 5, 0.25f },   { 0.25f, 5 },   { 220, 0.25f },   { 225, 5 },
                                               { 5, 174.75f }, { 0.25f, 170 }, { 220, 174.75f }, { 225, 170 } };
    for (auto p : bracketPoints)
        EXPECT_EQ (pixelAt (p), ReadoutColours::waveBracket) << "bracket at " << p.toString() << ": " << describe (pixelAt (p));

    const juce::Rectangle<int> emptyAreas[] {
        { 12, 0, 200, 10 },  // between the top brackets, above the clip
        { 12, 165, 200, 10 }, // below the clip
        { 0, 12, 10, 150 },   // left of the clip
        { 215, 12, 10, 150 }, // right of the clip
        { 227, 0, 27, 175 },  // beside the box
    };
    for (auto area : emptyAreas)
        for (int y = area.getY() * scale; y < area.getBottom() * scale; ++y)
            for (int x = area.getX() * scale; x < area.getRight() * scale; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), EditorColours::sidebar) << "pixel " << x << "," << y << " of " << area.toString();

    // At their left ends the lines sit at their resting heights, 100 / 12 apart about the middle
    // (the formula there is within 0.04 of them), in white laid over the sidebar: each channel
    // rises by the same share of its way to 255.
    const int column = 14 * scale;
    for (int k = 0; k < WaveField::lineCount; ++k)
    {
        const double rest = 37.5 + 100.0 * k / 12.0;
        const auto line = readColumn (image, scale, column, { rest - 4.0, rest + 4.0 });
        EXPECT_NEAR (line.centre, centreLinePoint ({}, k, uAt ((column + 0.5) / scale)).y, 0.05) << "line " << k;
        EXPECT_NEAR (line.centre, rest, 0.1) << "line " << k;
        ASSERT_GE (line.fullPixels, 2) << "line " << k << " has a fully covered core";

        const auto s = EditorColours::sidebar;
        const double red = (line.full.getRed() - s.getRed()) / (255.0 - s.getRed());
        const double green = (line.full.getGreen() - s.getGreen()) / (255.0 - s.getGreen());
        const double blue = (line.full.getBlue() - s.getBlue()) / (255.0 - s.getBlue());
        EXPECT_GT (green, 0.1) << "line " << k;
        EXPECT_NEAR (red, green, 0.02) << "line " << k << ": " << describe (line.full);
        EXPECT_NEAR (blue, green, 0.02) << "line " << k << ": " << describe (line.full);

        EXPECT_EQ (image.getPixelAt (column, (int) ((rest + 4.0) * scale)), EditorColours::sidebar) << "between line " << k << " and the next";
    }
}

// The outer two lines of a few states, read back from the pixels at eight times the size: each
// is a band centred on its curve, as thick across the curve as the line is, in white at its alpha.
TEST (WaveField, LinesFollowLevelWidthMotionAndPhase)
{
    constexpr int scale = 8;

    struct Line
    {
        int k;
        int alpha;
    };

    struct Row
    {
        const char* name;
        FieldState state;
        Line lines[2];
    };

    // Single precision makes 0.54 + 0.16 a hair above 0.7, so the bottom line at rest is 179.
    const Row rows[] {
        { "at rest", { 0.0f, 0.0f, 0.0f, 0.0f }, { { 0, 41 }, { 12, 179 } } },
        { "loud", { 1.0f, 0.0f, 0.0f, 1.0f }, { { 0, 71 }, { 12, 209 } } },
        { "wide", { 0.5f, 1.0f, 0.0f, 2.5f }, { { 0, 56 }, { 12, 194 } } },
        { "busy", { 0.25f, 0.3f, 1.0f, 5.0f }, { { 0, 48 }, { 12, 186 } } },
    };

    // Points where, in every row, the outer lines lie well apart from every other line and inside
    // the clip (checked below), and where the loud bottom line is at its steepest.
    const int probes[] { 6, 15, 21, 36, 51, 57, 66 };

    for (const auto& row : rows)
    {
        WaveField field;
        setState (field, row.state);
        const auto image = renderOverSidebar (field, scale);

        for (const auto& line : row.lines)
        {
            const double thickness = 0.45 * line.k / 12.0 + 0.65;

            for (int j : probes)
            {
                const int column = (int) std::floor (centreLinePoint (row.state, line.k, j / 72.0).x * scale);
                const double x = (column + 0.5) / scale, u = uAt (x), du = 1.0 / 72.0;
                const auto name = std::string (row.name) + ", line " + std::to_string (line.k) + " at x " + std::to_string (x);

                const double centre = centreLinePoint (row.state, line.k, u).y;
                double gap = 1000.0;
                for (int other = 0; other < WaveField::lineCount; ++other)
                    if (other != line.k)
                        gap = std::min (gap, std::abs (centreLinePoint (row.state, other, u).y - centre));

                // Half the gap holds all of this band (at most 1.1 units from its centre here) and
                // none of the neighbour's.
                ASSERT_GE (gap, 4.0) << name << ": too near another line to read alone";
                const double reach = std::min (gap * 0.5, 3.0);
                ASSERT_TRUE (centre - reach >= 10.0 && centre + reach <= 165.0) << name << ": outside the clip";

                const auto read = readColumn (image, scale, column, { centre - reach, centre + reach });
                const double slope = (centreLinePoint (row.state, line.k, u + du).y - centreLinePoint (row.state, line.k, u - du).y)
                                   / (2.0 * 201.0 * du);

                EXPECT_NEAR (read.centre, centre, 0.05) << name;
                EXPECT_NEAR (read.extent / std::sqrt (1.0 + slope * slope), thickness, 0.05) << name;

                // A framework blend and any equivalent one may differ by a rounding step in a
                // channel, which moves the colour by less than one alpha step.
                ASSERT_GE (read.fullPixels, 2) << name << ": no fully covered core";
                const auto alpha = alphaOf (read.full);
                EXPECT_TRUE (alpha.getStart() >= line.alpha - 1 && alpha.getEnd() <= line.alpha + 1)
                    << name << ": alpha " << alpha.getStart() << ".." << alpha.getEnd() << ", expected " << line.alpha;
            }
        }
    }
}

//==============================================================================
namespace
{
juce::Point<int> cellCentre (int column, int row)
{
    return { (int) ((float) column * 8.25f + 2.625f), (int) ((float) row * 8.25f + 2.625f) };
}

int columnsOf (int width)
{
    return juce::jmax (1, (int) ((float) (width + 3) / 8.25f));
}

// Reads the rendered cells: the number of lit columns, failing on a column whose rows disagree.
int litColumns (const juce::Image& image, int width, const std::string& row)
{
    int lit = 0;
    for (int i = 0; i < columnsOf (width); ++i)
    {
        const auto top = image.getPixelAt (cellCentre (i, 0).x, cellCentre (i, 0).y);
        for (int r = 1; r < 3; ++r)
            EXPECT_EQ (image.getPixelAt (cellCentre (i, r).x, cellCentre (i, r).y), top) << row << ": column " << i << " row " << r;

        const bool unlit = sameColour (top, ReadoutColours::cellUnlit, 2);
        EXPECT_TRUE (unlit || top.isOpaque()) << row << ": column " << i << " is " << describe (top);
        if (! unlit)
        {
            EXPECT_EQ (lit, i) << row << ": lit column " << i << " after an unlit one";
            ++lit;
        }
    }
    return lit;
}
} // namespace

TEST (ActivityBar, LightsColumnsFromTheLeftWithTheLevel)
{
    struct Row
    {
        int width;
        float level;
        int lit;
    };

    const Row rows[] {
        { 542, 0.0f, 0 },    { 542, 0.0001f, 0 }, { 542, 0.0002f, 1 }, { 542, 0.001f, 2 },  { 542, 0.05f, 18 },
        { 542, 0.1f, 27 },   { 542, 0.2f, 40 },   { 542, 0.3f, 51 },   { 542, 0.4545f, 66 }, { 542, 1.0f, 66 },
        { 542, notANumber, 0 },     { 5, 0.1f, 0 },      { 5, 0.2f, 1 },      { 20, 0.0001f, 0 },   { 20, 0.05f, 1 },
        { 20, 1.0f, 2 },
    };

    for (const auto& row : rows)
    {
        ActivityBar bar;
        bar.level = row.level;
        const auto name = "width " + std::to_string (row.width) + " level " + std::to_string (row.level);
        EXPECT_EQ (litColumns (render (bar, row.width, 24), row.width, name), row.lit) << name;
    }
}

TEST (ActivityBar, LitColoursByColumn)
{
    struct Row
    {
        int width, firstColumn, lastColumn;
        juce::Colour colour;
    };

    // Column 52 of 66 sits at exactly 0.8 and is red.
    const Row rows[] {
        { 542, 0, 22, ReadoutColours::cellLow },  { 542, 23, 51, ReadoutColours::cellMid },
        { 542, 52, 65, ReadoutColours::cellHigh }, { 5, 0, 0, ReadoutColours::cellLow },
        { 20, 0, 0, ReadoutColours::cellLow },     { 20, 1, 1, ReadoutColours::cellHigh },
    };

    for (const auto& row : rows)
    {
        ActivityBar bar;
        bar.level = 1.0f;
        const auto image = render (bar, row.width, 24);

        for (int i = row.firstColumn; i <= row.lastColumn; ++i)
            for (int r = 0; r < 3; ++r)
            {
                const auto c = image.getPixelAt (cellCentre (i, r).x, cellCentre (i, r).y);
                EXPECT_EQ (c, row.colour) << "width " << row.width << " column " << i << " row " << r << ": " << describe (c);
            }
    }
}

TEST (ActivityBar, CellsAreSquaresWithGapsInThreeRows)
{
    ActivityBar bar;
    bar.level = 1.0f;
    const auto image = render (bar, 542, 24);

    const juce::Point<int> gapPixels[] { { 6, 2 }, { 7, 2 }, { 2, 6 }, { 2, 7 }, { 14, 10 }, { 15, 10 } };
    for (auto p : gapPixels)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << "gap at " << p.toString();

    for (int x = 0; x < 542; ++x)
        for (int y = 22; y < 24; ++y)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "below the third row at " << x << "," << y;

    // The last of 66 columns ends at 541.5.
    EXPECT_EQ (image.getPixelAt (540, 2), ReadoutColours::cellHigh);
}

//==============================================================================
TEST (OutMeter, LightsBarsFromTheLeftWithTheLevel)
{
    struct Row
    {
        float level;
        int lit;
    };

    const Row rows[] { { 0.0f, 0 }, { 0.009f, 0 }, { 0.0105f, 1 }, { 0.05f, 1 }, { 0.1f, 2 },
                       { 0.2f, 3 }, { 0.38f, 4 },  { 0.39f, 5 },    { 1.0f, 5 },  { notANumber, 0 } };

    for (const auto& row : rows)
    {
        OutMeter meter;
        meter.level = row.level;
        const auto image = render (meter, 62, 14);
        const auto name = "level " + std::to_string (row.level);

        for (int i = 0; i < OutMeter::bars; ++i)
        {
            const auto expected = i < row.lit ? EditorColours::ink : EditorColours::rule;
            for (int y : { 0, 7, 13 })
                for (int x : { i * 13, i * 13 + 9 })
                    EXPECT_EQ (image.getPixelAt (x, y), expected) << name << ": bar " << i << " at " << x << "," << y;

            if (i < OutMeter::bars - 1)
            {
                for (int x = i * 13 + 10; x < i * 13 + 13; ++x)
                    EXPECT_EQ (image.getPixelAt (x, 7).getAlpha(), 0) << name << ": gap at " << x;
            }
        }
    }
}

TEST (OutMeter, NarrowerThanItsGapsDrawsNothing)
{
    OutMeter meter;
    meter.level = 1.0f;
    const auto image = render (meter, 10, 14);

    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

//==============================================================================
namespace
{
// Every pixel that differs between the renderings at two levels lies inside the area the meter
// names for the change, and that area is empty exactly when no pixel differs.
template <typename Meter>
void expectChangedAreaCoversEveryChange (int width, int height, float fromLevel, float toLevel)
{
    Meter meter;
    meter.setSize (width, height);
    const auto area = meter.areaChangedBetween (fromLevel, toLevel);
    const auto name = "width " + std::to_string (width) + " from " + std::to_string (fromLevel) + " to " + std::to_string (toLevel);

    meter.level = fromLevel;
    const auto before = render (meter, width, height);
    meter.level = toLevel;
    const auto after = render (meter, width, height);

    int changedPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changedPixels;
                EXPECT_TRUE (area.contains (x, y)) << name << ": " << x << "," << y << " changed outside " << area.toString();
            }

    EXPECT_EQ (area.isEmpty(), changedPixels == 0) << name << ": " << area.toString();
    EXPECT_TRUE (meter.getLocalBounds().contains (area)) << name << ": " << area.toString();
}

struct LevelChange
{
    int width;
    float from, to;
};
} // namespace

TEST (ActivityBar, NamesTheCellsAChangeOfLevelLightsOrPutsOut)
{
    // 66 columns at 542: 0.2 lights 40, 0.2012 still 40, 0.25 lights 46; at 20, two columns.
    const LevelChange rows[] { { 542, 0.2f, 0.2012f }, { 542, 0.2f, 0.25f }, { 542, 0.25f, 0.2f },
                               { 542, 0.0f, 1.0f },    { 542, 1.0f, 0.0f },  { 542, 0.5f, 1.0f },
                               { 542, 0.0f, 0.0002f }, { 20, 0.05f, 1.0f },  { 5, 0.1f, 0.2f } };

    for (const auto& row : rows)
        expectChangedAreaCoversEveryChange<ActivityBar> (row.width, 24, row.from, row.to);
}

TEST (OutMeter, NamesTheBarsAChangeOfLevelLightsOrPutsOut)
{
    // 0.2 and 0.25 both light three bars.
    const LevelChange rows[] { { 62, 0.2f, 0.25f }, { 62, 0.2f, 0.38f }, { 62, 0.39f, 0.0f },
                               { 62, 0.0f, 0.0105f }, { 62, 1.0f, 0.5f }, { 10, 0.0f, 1.0f } };

    for (const auto& row : rows)
        expectChangedAreaCoversEveryChange<OutMeter> (row.width, 14, row.from, row.to);
}

//==============================================================================
namespace
{
struct InkExtent
{
    juce::Rectangle<int> box;
    bool allInColour = true;
};

// Where the visible pixels of the columns [from, to) lie, and whether each one is the given colour.
InkExtent inkIn (const juce::Image& image, int from, int to, juce::Colour colour)
{
    InkExtent extent;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = from; x < to; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() < 40) // faint edges carry too little colour to compare
                continue;

            extent.box = extent.box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.box.getUnion ({ x, y, 1, 1 });
            extent.allInColour = extent.allInColour && sameColour (c.withAlpha (1.0f), colour, 12);
        }
    return extent;
}
} // namespace

TEST (StatReadout, LabelAtTheLeftAndValueAtTheRight)
{
    struct Row
    {
        const char* label;
        const char* value;
        int width;
    };

    const Row rows[] { { "VOICES", "3", 104 }, { "VOICES", "12", 104 }, { "OUT", "", 48 } };

    for (const auto& row : rows)
    {
        StatReadout readout (row.label, row.value);
        const auto image = render (readout, row.width, 24);
        const int split = row.width * 6 / 10;
        const std::string name = std::string (row.label) + " / \"" + row.value + "\"";

        const auto label = inkIn (image, 0, split, ReadoutColours::readoutLabel);
        ASSERT_FALSE (label.box.isEmpty()) << name;
        EXPECT_TRUE (label.allInColour) << name << ": label colour";
        EXPECT_LE (label.box.getX(), 2) << name << ": label starts at the left edge";
        EXPECT_NEAR (label.box.getCentreY(), 12, 2) << name << ": label centred vertically";

        const auto value = inkIn (image, split, row.width, EditorColours::ink);
        if (juce::String (row.value).isEmpty())
        {
            EXPECT_TRUE (value.box.isEmpty()) << name << ": nothing at the right";
            continue;
        }

        ASSERT_FALSE (value.box.isEmpty()) << name;
        EXPECT_TRUE (value.allInColour) << name << ": value colour";
        EXPECT_GE (value.box.getRight(), row.width - 3) << name << ": value ends at the right edge";
        EXPECT_NEAR (value.box.getCentreY(), 12, 2) << name << ": value centred vertically";
    }
}
