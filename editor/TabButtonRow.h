#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One caption of the tab row: grey at rest, ink while selected; runs its action on any release.
class FlowTabButton : public juce::Component
{
public:
    explicit FlowTabButton (const juce::String& caption);
    ~FlowTabButton() override;

    void setSelected (bool shouldBeSelected);

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> clickAction;
    juce::String text;
    bool selected = false;
};

// Captions side by side, as wide as their text, over a base line with the selected one underlined.
class TabButtonRow : public juce::Component
{
public:
    ~TabButtonRow() override;

    void addTab (const juce::String& caption);
    void selectTab (int index);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int)> onTabChanged;
    juce::OwnedArray<FlowTabButton> buttons;

    static constexpr float captionHeight = 21.0f;
    static constexpr float captionTracking = 0.1f;
};
