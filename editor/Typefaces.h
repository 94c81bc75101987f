#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded typefaces, each parsed once per process and shared by every editor.
juce::Typeface::Ptr getDmMonoRegular();
juce::Typeface::Ptr getDmMonoLight();
juce::Typeface::Ptr getBarlowLight();
juce::Typeface::Ptr getBarlowThin();

// Null unless the block is laid out like a TrueType or OpenType file: the framework's font
// reader does not survive anything else.
juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t numBytes);

// With no typeface, the framework's default font at the same height.
juce::Font makeFont (juce::Typeface::Ptr typeface, float height);
