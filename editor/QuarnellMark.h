#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The maker's name, with the maker's logo under it against the bottom-left corner.
class QuarnellMark : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    // The name's band along the top, starting 29 pixels in.
    static juce::Rectangle<float> titleArea (float width, float height);

    // The space under the band and its gap that the logo may fill; none when it is under 20 pixels
    // either way.
    static std::optional<juce::Rectangle<float>> logoSpace (float width, float height);

    // The largest rectangle of the given width-to-height proportions inside space, against its
    // left and bottom edges.
    static juce::Rectangle<float> fitToBottomLeft (juce::Rectangle<float> space, float aspect);

    // The mark at the given size. The logo is asked for only when there is room for it, so it is
    // not decoded for a mark too small to show it.
    static void drawMark (juce::Graphics& g, float width, float height, juce::Image (*logoSource)());
};
