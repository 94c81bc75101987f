#include "ParamRow.h"

#include "EditorColours.h"
#include "ParamTabPage.h"
#include "TrackedText.h"
#include "Typefaces.h"

namespace
{
constexpr int labelWidth = 140;
constexpr int valueWidth = 78;
constexpr int sliderValueGap = 20;
constexpr int sliderInset = 4;

constexpr float labelFontHeight = 17.0f;
constexpr float labelTracking = 0.18f;
constexpr float valueFontHeight = 15.0f;
constexpr float valueTracking = 0.1f;
} // namespace

ParamRow::ParamRow (juce::AudioProcessorValueTreeState& store, const ParamSpec& spec)
    : name (spec.name)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (slider);

    // The store's attachment asserts on an id it lacks, so it is made only for a parameter found.
    parameter = store.getParameter (spec.id);
    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (store, spec.id, slider);
        valueText = parameter->getCurrentValueAsText();
    }

    repaint();

    // Set last, so the slider's first value from the attachment does not call it.
    slider.onValueChange = [this] { refreshValueText(); };
}

ParamRow::~ParamRow() = default;

void ParamRow::refreshValueText()
{
    if (parameter != nullptr)
        valueText = parameter->getCurrentValueAsText();

    repaint();
}

void ParamRow::paint (juce::Graphics& g)
{
    drawTrackedText (g, displayLabelFor (name), labelArea.toFloat(), makeFont (getDmMonoLight(), labelFontHeight),
                     EditorColours::darkText, juce::Justification::centredLeft, labelTracking);
    drawTrackedText (g, valueText, valueArea.toFloat(), makeFont (getDmMonoRegular(), valueFontHeight),
                     EditorColours::valueText, juce::Justification::centredRight, valueTracking);
}

void ParamRow::resized()
{
    auto area = getLocalBounds();
    labelArea = area.removeFromLeft (labelWidth);
    valueArea = area.removeFromRight (valueWidth);
    area.removeFromRight (sliderValueGap);
    slider.setBounds (area.getX(), sliderInset, area.getWidth(), juce::jmax (getHeight() - 2 * sliderInset, 0));
}
