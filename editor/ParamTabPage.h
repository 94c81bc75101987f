#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One scrolling page: the parameter table's rows of one editor tab, with their section headings.
class ParamTabPage : public juce::Component
{
public:
    ParamTabPage (juce::AudioProcessorValueTreeState& store, int editorTab);
};
