#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: the colour table below and flat buttons, labels and sliders in the
// embedded typefaces. Everything else stays the framework's.
class TalvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TalvoLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};
