#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event on a component, as the framework would hand it over, for calling handlers directly.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position = {},
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                      int numberOfClicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, numberOfClicks, dragged };
}
