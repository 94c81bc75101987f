#include "TalvoLookAndFeel.h"

#include "EditorColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

TalvoLookAndFeel::TalvoLookAndFeel()
{
    using namespace EditorColours;

    const std::pair<int, juce::Colour> colourTable[] {
        { juce::ResizableWindow::backgroundColourId, paper },
        { juce::Slider::backgroundColourId, rule },
        { juce::Slider::trackColourId, rule },
        { juce::Slider::thumbColourId, ink },
        { juce::TextButton::buttonColourId, juce::Colour (0x00000000) },
        { juce::TextButton::buttonOnColourId, juce::Colour (0x00000000) },
        { juce::TextButton::textColourOffId, mutedText },
        { juce::TextButton::textColourOnId, paper },
        { juce::Label::textColourId, darkText },
    };

    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);
}

void TalvoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool isHighlighted, bool)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) button.getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) button.getHeight() - 1.0f, 0.0f));

    if (button.getToggleState())
    {
        g.setColour (EditorColours::ink);
        g.fillRect (r);
        return;
    }

    g.setColour (isHighlighted ? EditorColours::darkText : EditorColours::rule);
    g.drawRect (r, 1.0f);
}

void TalvoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    const auto colour = button.getToggleState() ? EditorColours::paper
                      : isHighlighted           ? EditorColours::darkText
                                                : button.findColour (juce::TextButton::textColourOffId);

    drawTrackedText (g, button.getButtonText().toUpperCase(),
                     { 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() },
                     makeFont (getDmMonoLight(), 15.0f), colour, juce::Justification::centred, 0.12f);
}

juce::Font TalvoLookAndFeel::getLabelFont (juce::Label&)
{
    return makeFont (getDmMonoLight(), 14.0f);
}

void TalvoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const float cy = ((float) height * 0.5f + (float) y) - 2.0f;

    g.setColour (EditorColours::rule);
    g.drawLine ((float) x, cy, (float) (x + width), cy, 1.0f);

    const juce::Rectangle<float> thumb (sliderPos - 5.5f, cy - 5.5f, 11.0f, 11.0f);
    g.setColour (EditorColours::paper);
    g.fillEllipse (thumb);
    g.setColour (EditorColours::ink);
    g.drawEllipse (thumb, 1.2f);
}

juce::Label* TalvoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeFont (getDmMonoLight(), 14.0f));
    label->setColour (juce::Label::textColourId, EditorColours::valueText);
    label->setJustificationType (juce::Justification::centredRight);
    return label;
}
