#pragma once

#include "SectionLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalvoAudioProcessor;

// The factory patches as buttons, one row per category under its heading.
class PatchesPage : public juce::Component
{
public:
    explicit PatchesPage (TalvoAudioProcessor& processorToUse);
    ~PatchesPage() override;

    void resized() override;

    // Loads patch k with host notification and no gesture; an index outside the table does nothing.
    void applyFactoryPatch (int patchIndex);

    TalvoAudioProcessor& processor;
    // Category after category, each in the order of its patch indices.
    juce::OwnedArray<juce::TextButton> buttons;
    juce::OwnedArray<SectionLabel> labels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchesPage)
};
