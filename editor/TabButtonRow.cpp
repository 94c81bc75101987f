#include "TabButtonRow.h"

#include "EditorColours.h"
#include "TrackedText.h"
#include "Typefaces.h"

FlowTabButton::FlowTabButton (const juce::String& caption) : text (caption.toUpperCase()) {}

FlowTabButton::~FlowTabButton() = default;

void FlowTabButton::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void FlowTabButton::mouseUp (const juce::MouseEvent&)
{
    if (clickAction)
        clickAction();
}

void FlowTabButton::paint (juce::Graphics& g)
{
    drawTrackedText (g, text, getLocalBounds().toFloat(), makeFont (getDmMonoLight(), TabButtonRow::captionHeight),
                     selected ? EditorColours::ink : EditorColours::tabIdle,
                     juce::Justification::centredLeft, TabButtonRow::captionTracking);
}

TabButtonRow::~TabButtonRow() = default;

void TabButtonRow::addTab (const juce::String& caption)
{
    const int index = buttons.size();
    auto* button = buttons.add (std::make_unique<FlowTabButton> (caption));
    button->clickAction = [this, index] { selectTab (index); };
    addAndMakeVisible (button);

    if (buttons.size() == 1)
        button->setSelected (true);
}

void TabButtonRow::selectTab (int index)
{
    for (int k = 0; k < buttons.size(); ++k)
        buttons[k]->setSelected (k == index);

    repaint();

    if (onTabChanged)
        onTabChanged (index);
}

void TabButtonRow::paint (juce::Graphics& g)
{
    const float lineY = (float) getHeight() - 2.0f;

    g.setColour (EditorColours::tabBaseLine);
    g.fillRect (juce::Rectangle<float> (0.0f, lineY, (float) getWidth(), 2.0f));

    for (auto* button : buttons)
    {
        if (! button->selected)
            continue;

        g.setColour (EditorColours::ink);
        g.fillRect (juce::Rectangle<float> ((float) button->getX(), lineY, (float) button->getWidth(), 2.0f));
    }
}

void TabButtonRow::resized()
{
    int x = 0;

    for (auto* button : buttons)
    {
        const auto font = makeFont (getDmMonoLight(), captionHeight);
        const int n = button->text.length();
        const float textWidth = measureTextWidth (font, button->text);
        // n spacings, one more than the gaps between the characters.
        const int w = (int) std::ceil (textWidth + (float) n * (font.getHeight() * captionTracking));

        button->setBounds (x, 0, w + 10, getHeight() - 4);
        x += w + 66;
    }
}
