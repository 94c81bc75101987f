#pragma once

#include "AboutButton.h"
#include "ActivityBar.h"
#include "OutMeter.h"
#include "QuarnellMark.h"
#include "SidebarBlurb.h"
#include "StatReadout.h"
#include "TabButtonRow.h"
#include "TalvoLookAndFeel.h"
#include "WaveField.h"
#include "Wordmark.h"

#include "engine/TalvoAudioProcessor.h"

#include <array>

// The fixed 1140 x 661 window: sidebar on the left, read-outs, tab row and pages on the right,
// polled from the processor every 33 ms.
class TalvoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  private juce::Timer
{
public:
    static constexpr int numTabs = 5;
    static constexpr const char* tabNames[numTabs] { "Oscillators", "Filter", "Envelope", "Master", "Patches" };

    explicit TalvoAudioProcessorEditor (TalvoAudioProcessor& processorToUse);
    ~TalvoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void openProductPage();
    void randomiseClicked();
    void showPage (int index);

    TalvoAudioProcessor& processorRef;
    TalvoLookAndFeel editorLookAndFeel;
    Wordmark wordmark;
    SidebarBlurb sidebarBlurb;
    AboutButton aboutButton;
    AboutButton randomizeButton;
    WaveField waveField;
    QuarnellMark quarnellMark;
    ActivityBar activityBar;
    StatReadout voicesReadout { "VOICES", "0" };
    StatReadout outReadout { "OUT", {} };
    OutMeter outMeter;
    TabButtonRow tabRow;
    std::array<std::unique_ptr<juce::Viewport>, numTabs> viewports;
    std::array<std::unique_ptr<juce::Component>, numTabs> pages;

    // Opens an address in the browser; tests put their own in its place.
    std::function<void (const juce::URL&)> launchUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoAudioProcessorEditor)
};

// The maker's product page, on the host the build was configured with.
juce::URL productPageUrl();
