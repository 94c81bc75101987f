#include "ParamTabPage.h"

namespace
{
constexpr int pageMargin = 4;
constexpr int rowHeight = 33;
constexpr int headingSpaceAbove = 30;
constexpr int headingHeight = 26;
constexpr int headingSpaceBelow = 13;
constexpr float headingTracking = 0.1f;

// The first section opens the page at once, under the tab that already names it.
constexpr const char* unheadedSection = "OSCILLATOR";

bool startsHeadedSection (const ParamSpec& spec)
{
    return spec.section != nullptr && juce::String (spec.section).compareIgnoreCase (unheadedSection) != 0;
}

struct ShortLabel
{
    const char* name;
    const char* label;
};

constexpr ShortLabel shortLabels[] {
    { "PULSE WIDTH A", "WIDTH" }, { "PULSE WIDTH B", "WIDTH" },
    { "LEVEL A", "LEVEL" },       { "LEVEL B", "LEVEL" },
    { "DETUNE A", "DETUNE" },     { "DETUNE B", "DETUNE" },
};
} // namespace

ParamTabPage::ParamTabPage (juce::AudioProcessorValueTreeState& store, int editorTab)
{
    for (const auto& spec : paramSpecs())
    {
        if (spec.tab != editorTab)
            continue;

        if (startsHeadedSection (spec))
        {
            auto* heading = labels.add (std::make_unique<SectionLabel> (spec.section, headingTracking));
            addAndMakeVisible (heading);
            entries.push_back ({ true, heading, nullptr });
        }

        // A row could only drive nothing without its parameter, so none is made for it.
        if (store.getParameter (spec.id) == nullptr)
            continue;

        auto* row = rows.add (std::make_unique<ParamRow> (store, spec));
        addAndMakeVisible (row);
        entries.push_back ({ false, nullptr, row });
    }
}

ParamTabPage::~ParamTabPage() = default;

void ParamTabPage::resized()
{
    const int width = getWidth();
    int y = pageMargin;
    bool first = true;

    for (const auto& entry : entries)
    {
        if (entry.isLabel)
        {
            const int top = first ? y : y + headingSpaceAbove;
            entry.label->setBounds (0, top, width, headingHeight);
            y = top + headingHeight + headingSpaceBelow;
        }
        else
        {
            entry.row->setBounds (0, y, width, rowHeight);
            y += rowHeight;
        }

        first = false;
    }

    // Same height on the second call that this one causes, so the bounds settle at once.
    setBounds (getX(), getY(), width, y + pageMargin);
}

juce::String displayLabelFor (const juce::String& name)
{
    const auto upper = name.toUpperCase();

    for (const auto& row : shortLabels)
        if (upper == row.name)
            return row.label;

    return upper;
}
