#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TalvoAudioProcessor;

// The factory patches as buttons under their category headings.
class PatchesPage : public juce::Component
{
public:
    explicit PatchesPage (TalvoAudioProcessor& processorToUse);

private:
    TalvoAudioProcessor& processor;
};
