#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts a component's repaint requests without a display: the framework hands every request
// of a component that has a cached image to that image first. Owned by the component.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}

    int count = 0;
};

inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    counter->count = 0; // attaching repaints once
    return *counter;
}
