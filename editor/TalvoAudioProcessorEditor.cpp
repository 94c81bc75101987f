#include "TalvoAudioProcessorEditor.h"

#include "EditorColours.h"
#include "ParamTabPage.h"
#include "PatchesPage.h"

#include "engine/ParameterRandomiser.h"

namespace
{
constexpr int editorWidth = 1140;
constexpr int editorHeight = 661;
constexpr int pollIntervalMs = 33;
constexpr float levelStep = 0.001f;
constexpr float sidebarRight = 290.0f;
constexpr float dividerTop = 45.0f;

// A level that is no number (a blown-up block) shows as silence rather than full scale.
float limitLevel (float level)
{
    return level > 0.0f ? juce::jmin (1.0f, level) : 0.0f;
}

// Stores a level that moved by more than a step, and repaints only the cells it lights or puts
// out: the window refills every repainted pixel, and most steps change no cell.
template <typename Meter>
void updateLevel (Meter& meter, float level)
{
    if (std::abs (level - meter.level) <= levelStep)
        return;

    const auto changed = meter.areaChangedBetween (meter.level, level);
    meter.level = level;
    if (! changed.isEmpty())
        meter.repaint (changed);
}
} // namespace

juce::URL productPageUrl()
{
    return juce::URL (juce::String ("https://") + TALVO_PRODUCT_PAGE_HOST + "/machines/instr_talvo.html");
}

TalvoAudioProcessorEditor::TalvoAudioProcessorEditor (TalvoAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processorRef (processorToUse),
      aboutButton (juce::String::fromUTF8 ("ABOUT \xe2\x86\x92"), EditorColours::ink.withAlpha ((juce::uint8) 0x80)),
      randomizeButton ("RANDOMIZE", EditorColours::ink)
{
    setLookAndFeel (&editorLookAndFeel);
    // The paint covers every pixel, so the window fills nothing behind the editor.
    setOpaque (true);

    addAndMakeVisible (wordmark);
    addAndMakeVisible (sidebarBlurb);
    addAndMakeVisible (aboutButton);
    aboutButton.clickAction = [this] { openProductPage(); };
    addAndMakeVisible (randomizeButton);
    randomizeButton.clickAction = [this] { randomiseClicked(); };

    for (auto* child : std::initializer_list<juce::Component*> { &waveField, &quarnellMark, &activityBar,
                                                                 &voicesReadout, &outReadout, &outMeter })
        addAndMakeVisible (child);

    for (int i = 0; i < numTabs; ++i)
    {
        tabRow.addTab (tabNames[i]);

        if (i < 4)
            pages[(size_t) i] = std::make_unique<ParamTabPage> (processorRef.paramState, i);
        else
            pages[(size_t) i] = std::make_unique<PatchesPage> (processorRef);

        auto& viewport = viewports[(size_t) i];
        viewport = std::make_unique<juce::Viewport>();
        viewport->setViewedComponent (pages[(size_t) i].get(), false);
        viewport->setScrollBarsShown (true, false, false, false);
        addChildComponent (*viewport);
    }

    viewports[0]->setVisible (true);

    addAndMakeVisible (tabRow);
    tabRow.onTabChanged = [this] (int index) { showPage (index); };

    setSize (editorWidth, editorHeight);
    setResizable (false, false);
    startTimer (pollIntervalMs);
}

TalvoAudioProcessorEditor::~TalvoAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void TalvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The window repaints this behind every read-out that changed, so each pixel is filled once:
    // the sidebar covers its part fully, and the paper only the rest.
    const auto area = getLocalBounds().toFloat();
    g.setColour (EditorColours::paper);
    g.fillRect (area.withTrimmedLeft (sidebarRight));
    g.setColour (EditorColours::sidebar);
    g.fillRect (area.withWidth (sidebarRight));

    // The renderer sizes a line's scan table by the clip: kept to the divider's own strip, it does
    // not span every changed read-out of the window.
    const juce::Line<float> divider (sidebarRight, dividerTop, sidebarRight, area.getHeight() + 4.0f);
    const juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (juce::Rectangle<float> (divider.getStart(), divider.getEnd()).expanded (1.0f).getSmallestIntegerContainer());
    g.setColour (EditorColours::rule);
    g.drawLine (divider, 1.0f);
}

void TalvoAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (49);
    area.removeFromLeft (36);
    area.removeFromRight (36);

    auto column = area.removeFromLeft (254);
    area.removeFromLeft (26);
    auto right = area;

    wordmark.setBounds (column.removeFromTop (46).translated (0, -14));
    column.removeFromTop (1);
    sidebarBlurb.setBounds (column.removeFromTop (54).withHeight (44));

    const int buttonWidth = juce::jmin (column.getWidth(), (column.getWidth() - 10) / 2);
    aboutButton.setBounds (column.removeFromTop (27).withWidth (buttonWidth));
    column.removeFromTop (7);
    randomizeButton.setBounds (column.removeFromTop (27).withWidth (buttonWidth));
    column.removeFromTop (9);
    waveField.setBounds (column.removeFromTop (175));
    column.removeFromTop (38);

    // The mark reaches past the column on the left and down to the window's bottom edge.
    const auto markSlice = column.removeFromTop (243);
    quarnellMark.setBounds (7, markSlice.getY() - 20, 269, juce::jmax (0, markSlice.getHeight() + 20));

    auto topBar = right.removeFromTop (68);
    auto topRow = topBar.removeFromTop (24);
    auto stats = topRow.removeFromRight (230);
    topRow.removeFromRight (16);
    activityBar.setBounds (topRow);
    voicesReadout.setBounds (stats.removeFromLeft (104));
    stats.removeFromLeft (14);
    outReadout.setBounds (stats.removeFromLeft (48));
    outMeter.setBounds (stats.removeFromLeft (62).withTrimmedTop (5).withTrimmedBottom (5));

    tabRow.setBounds (right.removeFromTop (26));
    right.removeFromTop (54);

    for (auto& viewport : viewports)
        viewport->setBounds (right);

    for (auto& page : pages)
        page->setBounds (page->getX(), page->getY(), right.getWidth() - 2, page->getHeight());
}

void TalvoAudioProcessorEditor::timerCallback()
{
    updateLevel (activityBar, limitLevel (processorRef.outputLevel.load (std::memory_order_relaxed)));

    const auto active = std::count_if (processorRef.voiceList.begin(), processorRef.voiceList.end(),
                                       [] (const TalvoVoice* voice) { return voice->isVoiceActive(); });
    const juce::String voiceCount ((int) active);

    if (voiceCount != voicesReadout.valueText)
    {
        voicesReadout.valueText = voiceCount;
        voicesReadout.repaint();
    }

    updateLevel (outMeter, limitLevel (processorRef.outputLevel.load (std::memory_order_relaxed)));

    static_assert (ScopeRing::size == WaveField::scopeSize);
    float left[ScopeRing::size];
    float right[ScopeRing::size];
    {
        auto& ring = processorRef.scopeRing;
        const juce::SpinLock::ScopedLockType lock (ring.ringLock);
        std::copy (std::begin (ring.leftRing), std::end (ring.leftRing), left);
        std::copy (std::begin (ring.rightRing), std::end (ring.rightRing), right);
    }
    waveField.updateFromScope (left, right);
}

void TalvoAudioProcessorEditor::openProductPage()
{
    if (launchUrl)
        launchUrl (productPageUrl());
}

void TalvoAudioProcessorEditor::randomiseClicked()
{
    randomiseParameters (processorRef.paramState, processorRef.randomGenerator);
}

void TalvoAudioProcessorEditor::showPage (int index)
{
    for (int k = 0; k < numTabs; ++k)
        viewports[(size_t) k]->setVisible (k == index);
}

juce::AudioProcessorEditor* TalvoAudioProcessor::createEditor()
{
    return new TalvoAudioProcessorEditor (*this);
}
