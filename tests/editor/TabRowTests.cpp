#include "RecordingContext.h"
#include "MouseEvents.h"
#include "RepaintCounter.h"

#include "editor/EditorColours.h"
#include "editor/TabButtonRow.h"
#include "editor/TrackedText.h"
#include "editor/Typefaces.h"

#include <gtest/gtest.h>

namespace
{
const juce::StringArray tabCaptions { "Oscillators", "Filter", "Envelope", "Master", "Patches" };

struct TabRowFixture : public ::testing::Test
{
    void SetUp() override
    {
        for (const auto& caption : tabCaptions)
            row.addTab (caption);

        row.onTabChanged = [this] (int index) { reported.push_back (index); };
        row.setBounds (0, 0, 788, 26);
        row.setVisible (true);
    }

    std::vector<bool> selectedFlags() const
    {
        std::vector<bool> flags;
        for (auto* button : row.buttons)
            flags.push_back (button->selected);
        return flags;
    }

    TabButtonRow row;
    std::vector<int> reported;
};

std::vector<bool> onlySelected (int index)
{
    std::vector<bool> flags ((size_t) tabCaptions.size(), false);
    if (juce::isPositiveAndBelow (index, tabCaptions.size()))
        flags[(size_t) index] = true;
    return flags;
}

} // namespace

TEST_F (TabRowFixture, TheFirstTabStartsSelectedWithoutAReport)
{
    EXPECT_EQ (selectedFlags(), onlySelected (0));
    EXPECT_TRUE (reported.empty());

    for (int i = 0; i < tabCaptions.size(); ++i)
        EXPECT_EQ (row.buttons[i]->text, tabCaptions[i].toUpperCase());
}

TEST_F (TabRowFixture, AReleaseOfAnyButtonSelectsThatTabAndReportsIt)
{
    const juce::ModifierKeys buttons[] { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                                         juce::ModifierKeys::middleButtonModifier };
    const int order[] { 3, 1, 1, 4, 0 };

    std::vector<int> expected;
    int b = 0;
    for (int index : order)
    {
        auto& button = *row.buttons[index];
        button.mouseUp (mouseEventOn (button, {}, buttons[b++ % 3]));
        expected.push_back (index);
        EXPECT_EQ (selectedFlags(), onlySelected (index)) << "after tab " << index;
    }

    EXPECT_EQ (reported, expected);
}

TEST_F (TabRowFixture, AnIndexOfNoTabClearsTheSelectionAndIsStillReported)
{
    for (int index : { -1, 5 })
    {
        row.selectTab (index);
        EXPECT_EQ (selectedFlags(), onlySelected (-1)) << index;
        EXPECT_EQ (reported.back(), index);
    }
}

TEST_F (TabRowFixture, CaptionsAreAsWideAsTheirTrackedText)
{
    const auto font = makeFont (getDmMonoLight(), 21.0f);
    int x = 0;

    for (auto* button : row.buttons)
    {
        const int n = button->text.length();
        const int w = (int) std::ceil (measureTextWidth (font, button->text) + (float) n * 2.1f);

        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, 0, w + 10, 22)) << button->text;
        x += w + 66;
    }
}

TEST (TabRow, CountsCodePointsNotBytesAndShrinksToNothingInALowRow)
{
    TabButtonRow row;
    row.addTab (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    row.setBounds (0, 0, 300, 3);

    const auto font = makeFont (getDmMonoLight(), 21.0f);
    const int w = (int) std::ceil (measureTextWidth (font, row.buttons[0]->text) + 3.0f * 2.1f);
    EXPECT_EQ (row.buttons[0]->getWidth(), w + 10);
    EXPECT_EQ (row.buttons[0]->getHeight(), 0);
}

TEST_F (TabRowFixture, PaintsTheBaseLineAndTheUnderlineOfTheSelectedTab)
{
    row.selectTab (2);

    RecordedPaint paint (788, 26);
    row.paint (paint.g);

    ASSERT_EQ (paint.context.rects.size(), 2u);
    EXPECT_EQ (paint.context.rects[0].bounds, juce::Rectangle<float> (0.0f, 24.0f, 788.0f, 2.0f));
    EXPECT_EQ (paint.context.rects[0].colour, EditorColours::tabBaseLine);

    const auto selected = row.buttons[2]->getBounds().toFloat();
    EXPECT_EQ (paint.context.rects[1].bounds, juce::Rectangle<float> (selected.getX(), 24.0f, selected.getWidth(), 2.0f));
    EXPECT_EQ (paint.context.rects[1].colour, EditorColours::ink);
}

TEST_F (TabRowFixture, CaptionsAreInkWhenSelectedAndGreyOtherwise)
{
    row.selectTab (1);

    for (int i : { 0, 1 })
    {
        auto& button = *row.buttons[i];
        RecordedPaint paint (button.getWidth(), button.getHeight());
        button.paint (paint.g);

        ASSERT_EQ (paint.context.glyphs.size(), (size_t) button.text.length()) << button.text;
        EXPECT_EQ (paint.context.glyphs.front().colour, i == 1 ? EditorColours::ink : EditorColours::tabIdle) << button.text;
    }
}

TEST_F (TabRowFixture, ClickingTheSelectedTabRepaintsOnlyTheRowAndReportsAgain)
{
    row.selectTab (2);
    reported.clear();

    auto& rowRepaints = countRepaints (row);
    std::vector<RepaintCounter*> buttonRepaints;
    for (auto* button : row.buttons)
        buttonRepaints.push_back (&countRepaints (*button));

    row.buttons[2]->clickAction();

    EXPECT_EQ (reported, std::vector<int> { 2 });
    EXPECT_EQ (selectedFlags(), onlySelected (2));
    EXPECT_EQ (rowRepaints.count, 1);
    for (size_t k = 0; k < buttonRepaints.size(); ++k)
        EXPECT_EQ (buttonRepaints[k]->count, 0) << "button " << k;

    row.buttons[4]->clickAction();
    EXPECT_EQ (buttonRepaints[2]->count, 1);
    EXPECT_EQ (buttonRepaints[4]->count, 1);
    EXPECT_EQ (buttonRepaints[0]->count, 0);
}
