#include "PatchesPage.h"

#include "engine/FactoryPatches.h"
#include "engine/TalvoAudioProcessor.h"

namespace
{
// The one walk over the category table that both builds and lays out the page, so a button's
// place always matches the category it was made for.
template <typename OnHeading, typename OnButton>
void forEachCategoryEntry (OnHeading&& onHeading, OnButton&& onButton)
{
    for (int category = 0; category < (int) patchCategories.size(); ++category)
    {
        onHeading (category);

        const auto& indices = patchCategories[(size_t) category].patchIndices;
        for (int column = 0; column < (int) indices.size(); ++column)
            onButton (column, indices[(size_t) column]);
    }
}

juce::String patchName (int patchIndex)
{
    const auto& names = factoryPatchNames();
    return juce::isPositiveAndBelow (patchIndex, (int) names.size()) ? names[(size_t) patchIndex] : juce::String();
}
} // namespace

PatchesPage::PatchesPage (TalvoAudioProcessor& processorToUse) : processor (processorToUse)
{
    forEachCategoryEntry (
        [this] (int category)
        {
            addAndMakeVisible (labels.add (new SectionLabel (patchCategories[(size_t) category].name, 0.1f)));
        },
        [this] (int, int patchIndex)
        {
            auto* button = buttons.add (new juce::TextButton (patchName (patchIndex)));
            button->setClickingTogglesState (false);
            button->onClick = [this, patchIndex] { applyFactoryPatch (patchIndex); };
            addAndMakeVisible (button);
        });
}

PatchesPage::~PatchesPage() = default;

void PatchesPage::resized()
{
    constexpr int margin = 6, headingWidth = 200, headingHeight = 22;
    constexpr int buttonOffset = 30, buttonHeight = 34, gap = 8, categoryHeight = 86;
    // Six buttons, five gaps and both margins fill the page exactly, up to 120 wide.
    const int buttonWidth = juce::jmin ((getWidth() - 52) / 6, 120);

    int y = margin;
    int buttonNumber = 0;

    forEachCategoryEntry (
        [&] (int category)
        {
            y = margin + category * categoryHeight;
            labels[category]->setBounds (margin, y, headingWidth, headingHeight);
        },
        [&] (int column, int)
        {
            buttons[buttonNumber++]->setBounds (margin + column * (buttonWidth + gap), y + buttonOffset,
                                                buttonWidth, buttonHeight);
        });

    setBounds (getX(), getY(), getWidth(), margin + (int) patchCategories.size() * categoryHeight + margin);
}

void PatchesPage::applyFactoryPatch (int patchIndex)
{
    const auto& patches = factoryPatches();
    if (! juce::isPositiveAndBelow (patchIndex, (int) patches.size()))
        return;

    // Only the first patch lists "sub".
    if (auto* sub = processor.paramState.getParameter ("sub"))
        sub->setValueNotifyingHost (0.0f);

    writeParameterValues (processor.paramState, patches[(size_t) patchIndex]);
}
