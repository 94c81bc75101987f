#pragma once

#include "WaveLineRaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Thirteen stacked lines over the last block of output: their swing and brightness follow the
// loudness, a ripple follows the stereo width, and one component's frequency follows how busy the
// signal is.
class WaveField : public juce::Component
{
public:
    static constexpr int scopeSize = 512;
    static constexpr int lineCount = 13;
    static constexpr int pointsPerLine = 73;

    WaveField();

    // Repaints on every call. A target that a bad sample turns into not-a-number counts as 0 and an
    // infinite one as 1, so one bad block never sticks in the smoothed values.
    void updateFromScope (const float (&left)[scopeSize], const float (&right)[scopeSize]);
    void paint (juce::Graphics& g) override;

    float level = 0.0f;
    float width = 0.0f;
    float motion = 0.0f;
    float phase = 0.0f; // radians, 0 <= phase < 2 pi

private:
    // The lines' area. It covers every pixel of itself, so the window paints nothing behind it on
    // each frame: neither the editor's sidebar nor this component's brackets.
    class LineArea : public juce::Component
    {
    public:
        explicit LineArea (WaveField& fieldToDraw);
        void paint (juce::Graphics& g) override;

    private:
        WaveField& field;
    };

    void buildLine (float t);
    void paintLines (juce::Graphics& g);

    std::array<float, pointsPerLine> heights; // of one line's points, rebuilt for each line
    WaveLineRaster lines;
    LineArea lineArea { *this };
};
