#pragma once

#include <juce_graphics/juce_graphics.h>

// Width of the text laid out on one line, whitespace included.
float measureTextWidth (const juce::Font& font, const juce::String& text);

// Letter-spaced text: each character drawn alone, tracking x font height apart beyond its own
// width. Only the horizontal justification bits are read; the text is always centred vertically
// in the area, and is neither clipped nor shortened. An empty text leaves the context untouched.
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Colour colour, int justification, float tracking);
