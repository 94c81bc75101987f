#pragma once

#include "ParamRow.h"
#include "SectionLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// One line of a page: a section heading or a parameter row, owned by the page.
struct PageEntry
{
    bool isLabel;
    SectionLabel* label;
    ParamRow* row;
};

// One scrolling page: the parameter table's rows of one editor tab, with their section headings.
// It sets its own height from its entries, so the viewport around it can scroll.
class ParamTabPage : public juce::Component
{
public:
    ParamTabPage (juce::AudioProcessorValueTreeState& store, int editorTab);
    ~ParamTabPage() override;

    void resized() override;

    std::vector<PageEntry> entries;
    juce::OwnedArray<SectionLabel> labels;
    juce::OwnedArray<ParamRow> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamTabPage)
};

// A row's label: the display name upper-cased, the two oscillators' pairs sharing one short word.
juce::String displayLabelFor (const juce::String& name);
