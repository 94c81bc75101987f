#include "tests/MessagePump.h"
#include "MouseEvents.h"
#include "RepaintCounter.h"

#include "editor/EditorColours.h"
#include "editor/TalvoAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
struct EditorFixture : public ::testing::Test
{
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<TalvoAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override { editor.reset(); }

    void poll() { editor->timerCallback(); }

    void setOutputLevel (float level) { processor.outputLevel.store (level); }

    void playNotes (int count)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i, 0.8f), 0);

        juce::AudioBuffer<float> block (2, 512);
        processor.processBlock (block, midi);
    }

    std::vector<bool> visibleViewports() const
    {
        std::vector<bool> visible;
        for (auto& viewport : editor->viewports)
            visible.push_back (viewport->isVisible());
        return visible;
    }

    TalvoAudioProcessor processor;
    std::unique_ptr<TalvoAudioProcessorEditor> editor;
};

std::vector<bool> onlyVisible (int index)
{
    std::vector<bool> visible (TalvoAudioProcessorEditor::numTabs, false);
    if (juce::isPositiveAndBelow (index, TalvoAudioProcessorEditor::numTabs))
        visible[(size_t) index] = true;
    return visible;
}
} // namespace

TEST_F (EditorFixture, IsAFixedWindowWithItsOwnLook)
{
    EXPECT_EQ (editor->getWidth(), 1140);
    EXPECT_EQ (editor->getHeight(), 661);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->editorLookAndFeel);
    EXPECT_EQ (&editor->outMeter.getLookAndFeel(), &editor->editorLookAndFeel);
    EXPECT_EQ (editor->aboutButton.text, juce::String::fromUTF8 ("ABOUT \xe2\x86\x92"));
    EXPECT_EQ (editor->aboutButton.colour.getARGB(), 0x8041413cu);
    EXPECT_EQ (editor->randomizeButton.text, "RANDOMIZE");
    EXPECT_EQ (editor->randomizeButton.colour.getARGB(), 0xff41413cu);
    EXPECT_EQ (editor->voicesReadout.labelText, "VOICES");
    EXPECT_EQ (editor->voicesReadout.valueText, "0");
    EXPECT_EQ (editor->outReadout.labelText, "OUT");
    EXPECT_TRUE (editor->outReadout.valueText.isEmpty());
}

TEST_F (EditorFixture, LaysItsChildrenOutOnTheFixedGrid)
{
    struct Row { juce::Component* child; juce::Rectangle<int> bounds; const char* name; };
    const Row rows[] {
        { &editor->wordmark, { 36, 35, 254, 46 }, "wordmark" },
        { &editor->sidebarBlurb, { 36, 96, 254, 44 }, "sidebar blurb" },
        { &editor->aboutButton, { 36, 150, 122, 27 }, "about button" },
        { &editor->randomizeButton, { 36, 184, 122, 27 }, "randomize button" },
        { &editor->waveField, { 36, 220, 254, 175 }, "wave field" },
        { &editor->quarnellMark, { 7, 413, 269, 248 }, "maker mark" },
        { &editor->activityBar, { 316, 49, 542, 24 }, "activity bar" },
        { &editor->voicesReadout, { 874, 49, 104, 24 }, "voices read-out" },
        { &editor->outReadout, { 992, 49, 48, 24 }, "out read-out" },
        { &editor->outMeter, { 1040, 54, 62, 14 }, "out meter" },
        { &editor->tabRow, { 316, 117, 788, 26 }, "tab row" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.name;
        EXPECT_EQ (row.child->getParentComponent(), editor.get()) << row.name;
        EXPECT_TRUE (row.child->isVisible()) << row.name;
    }

    for (int i = 0; i < TalvoAudioProcessorEditor::numTabs; ++i)
    {
        auto& viewport = *editor->viewports[(size_t) i];
        EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (316, 197, 788, 464)) << "viewport " << i;
        EXPECT_EQ (viewport.getViewedComponent(), editor->pages[(size_t) i].get()) << "viewport " << i;
        EXPECT_EQ (editor->pages[(size_t) i]->getWidth(), 786) << "page " << i;
        EXPECT_TRUE (viewport.isVerticalScrollBarShown());
        EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    }
}

TEST_F (EditorFixture, TabsShowTheirPagesAndOnlyThose)
{
    EXPECT_EQ (visibleViewports(), onlyVisible (0));
    EXPECT_TRUE (editor->tabRow.buttons[0]->selected);

    for (int index : { 1, 2, 3, 4, 4, 0 })
    {
        editor->tabRow.buttons[index]->clickAction();
        EXPECT_EQ (visibleViewports(), onlyVisible (index)) << "after tab " << index;
    }

    for (int index : { -1, 5 })
    {
        editor->showPage (index);
        EXPECT_EQ (visibleViewports(), onlyVisible (-1)) << index;
    }
}

TEST_F (EditorFixture, PollMovesTheMetersOnlyForAVisibleChange)
{
    auto& barRepaints = countRepaints (editor->activityBar);
    auto& meterRepaints = countRepaints (editor->outMeter);

    // The bar has 66 columns and the meter 5 bars: 0.2 lights 40 and 3 of them, 0.2012 the
    // same, 0.25 lights 46 and still 3; from 0.4545 up both are full.
    struct Row { float output; float shown; int barRepaints; int meterRepaints; const char* name; };
    const Row rows[] {
        { 0.0004f, 0.0f, 0, 0, "a step below the threshold after silence" },
        { 1.7f, 1.0f, 1, 1, "above full scale shows full" },
        { 1.2f, 1.0f, 1, 1, "still full" },
        { 0.5f, 0.5f, 1, 1, "a fall that still lights everything" },
        { 0.2f, 0.2f, 2, 2, "a fall that puts cells out" },
        { 0.2006f, 0.2f, 2, 2, "a drift below the step" },
        { 0.2012f, 0.2012f, 2, 2, "the drift passes the step and the level jumps, lighting nothing new" },
        { 0.25f, 0.25f, 3, 2, "a rise that lights cells of the bar only" },
        { -0.3f, 0.0f, 4, 3, "below zero shows nothing" },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 4, 3, "no number leaves the meters" },
    };

    for (const auto& row : rows)
    {
        setOutputLevel (row.output);
        poll();
        EXPECT_FLOAT_EQ (editor->activityBar.level, row.shown) << row.name;
        EXPECT_FLOAT_EQ (editor->outMeter.level, row.shown) << row.name;
        EXPECT_EQ (barRepaints.count, row.barRepaints) << row.name;
        EXPECT_EQ (meterRepaints.count, row.meterRepaints) << row.name;
    }
}

TEST_F (EditorFixture, PollCountsSoundingVoicesAndRepaintsOnlyOnChange)
{
    auto& readoutRepaints = countRepaints (editor->voicesReadout);

    poll();
    EXPECT_EQ (editor->voicesReadout.valueText, "0");
    EXPECT_EQ (readoutRepaints.count, 0);

    playNotes (3);
    poll();
    EXPECT_EQ (editor->voicesReadout.valueText, "3");
    EXPECT_EQ (readoutRepaints.count, 1);

    poll();
    EXPECT_EQ (readoutRepaints.count, 1);

    playNotes (7);
    poll();
    EXPECT_EQ (editor->voicesReadout.valueText, "8");
    EXPECT_EQ (readoutRepaints.count, 2);
}

TEST_F (EditorFixture, PollHandsTheScopeToTheWaveFieldEveryTime)
{
    auto& waveRepaints = countRepaints (editor->waveField);

    poll();
    EXPECT_EQ (waveRepaints.count, 1);
    EXPECT_EQ (editor->waveField.level, 0.0f);

    playNotes (4);
    for (int i = 0; i < 8; ++i)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer none;
        processor.processBlock (block, none);
    }
    poll();
    EXPECT_EQ (waveRepaints.count, 2);
    EXPECT_GT (editor->waveField.level, 0.0f) << "the copy of the rings reached the display";
}

// The rings are copied channel by channel: the display's width is the difference between them.
TEST_F (EditorFixture, PollHandsBothChannelsToTheWaveField)
{
    struct Row { float left, right, level, width; const char* name; };
    // From rest one poll moves the level 0.3 and the width 0.12 of the way to their targets:
    // 3.5 times the middle's and 5 times the side's root mean square.
    const Row rows[] {
        { 0.1f, -0.1f, 0.0f, 0.06f, "opposite channels: all side, no middle" },
        { 0.0f, 0.2f, 0.105f, 0.06f, "the right channel alone" },
        { 0.2f, 0.2f, 0.21f, 0.0f, "the same in both: no side" },
    };

    for (const auto& row : rows)
    {
        auto& ring = processor.scopeRing;
        std::fill (std::begin (ring.leftRing), std::end (ring.leftRing), row.left);
        std::fill (std::begin (ring.rightRing), std::end (ring.rightRing), row.right);
        editor->waveField.level = editor->waveField.width = editor->waveField.motion = 0.0f;

        poll();
        EXPECT_NEAR (editor->waveField.level, row.level, 1.0e-5f) << row.name;
        EXPECT_NEAR (editor->waveField.width, row.width, 1.0e-5f) << row.name;
    }
}

TEST_F (EditorFixture, AboutOpensTheProductPageOnTheConfiguredHost)
{
    std::vector<juce::String> opened;
    editor->launchUrl = [&opened] (const juce::URL& url) { opened.push_back (url.toString (true)); };

    editor->aboutButton.mouseUp (mouseEventOn (editor->aboutButton, {}, juce::ModifierKeys::rightButtonModifier));

    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], juce::String ("https://") + TALVO_PRODUCT_PAGE_HOST + "/machines/instr_talvo.html");
    EXPECT_EQ (productPageUrl().getDomain(), TALVO_PRODUCT_PAGE_HOST);
}

TEST_F (EditorFixture, PaintsPaperSidebarAndDivider)
{
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto rule = EditorColours::rule;
    const auto paper = EditorColours::paper;

    struct Row { int x, y; juce::Colour colour; const char* name; };
    const Row rows[] {
        { 1130, 655, paper, "paper in the right margin" },
        { 300, 30, paper, "paper right of the sidebar, above the divider" },
        { 3, 5, EditorColours::sidebar, "sidebar at the top" },
        { 3, 400, EditorColours::sidebar, "sidebar left of the mark" },
        { 288, 300, EditorColours::sidebar, "sidebar beside the divider" },
        { 290, 30, paper, "no divider above y 45" },
        { 320, 141, EditorColours::ink, "underline of the first tab" },
        { 1100, 142, EditorColours::tabBaseLine, "base line of the tab row" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (image.getPixelAt (row.x, row.y), row.colour) << row.name;

    // The divider is one pixel wide, centred on x 290: half over each neighbour.
    const auto left = image.getPixelAt (289, 300);
    const auto right = image.getPixelAt (290, 300);
    EXPECT_EQ (left, EditorColours::sidebar.interpolatedWith (rule, 0.5f).withAlpha (1.0f)) << "divider over the sidebar";
    EXPECT_NEAR (right.getRed(), (paper.getRed() + rule.getRed()) / 2, 1) << "divider over the paper";
}

// The timer stops before anything goes: a poll that is due when the editor is deleted never runs.
TEST_F (EditorFixture, DeletingTheEditorWithAPollDueRunsNoPoll)
{
    for (int round = 0; round < 3; ++round)
    {
        juce::Thread::sleep (50);
        editor.reset (dynamic_cast<TalvoAudioProcessorEditor*> (processor.createEditor()));
        juce::Thread::sleep (50);
        editor.reset();
        pumpMessages (80);
    }

    editor.reset (dynamic_cast<TalvoAudioProcessorEditor*> (processor.createEditor()));
    setOutputLevel (0.7f);
    pumpMessages (200);
    EXPECT_FLOAT_EQ (editor->outMeter.level, 0.7f) << "a live editor is polled by its timer";
}
