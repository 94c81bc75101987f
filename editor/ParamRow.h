#pragma once

#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One parameter: its label at the left, a slider bound to it in the middle, its value text at
// the right. The value text follows every move of the slider, the host's included.
class ParamRow : public juce::Component
{
public:
    // Binds the slider only when the store holds the row's id; otherwise the row drives nothing.
    ParamRow (juce::AudioProcessorValueTreeState& store, const ParamSpec& spec);
    ~ParamRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshValueText();

    // The attachment is declared after the slider so that it lets go of the slider first.
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String name;
    juce::String valueText;
    juce::Rectangle<int> labelArea;
    juce::Rectangle<int> valueArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamRow)
};
