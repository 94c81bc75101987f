#pragma once

#include <juce_graphics/juce_graphics.h>

// Every colour the editor draws with, by name; components never re-type a value.
namespace EditorColours
{
inline const juce::Colour ink { 0xff41413c };        // text and accents
inline const juce::Colour paper { 0xfff2f0ec };      // background, text on filled buttons
inline const juce::Colour rule { 0xffa8a4a0 };       // rules, tracks, unlit cells
inline const juce::Colour sidebar { 0xff867d95 };
inline const juce::Colour darkText { 0xff3a3a35 };   // labels, headings, highlighted outline
inline const juce::Colour mutedText { 0xff888880 };  // captions at rest
inline const juce::Colour valueText { 0xff33697d };
inline const juce::Colour blackText { 0xff1a1a18 };  // sidebar blurb and maker name
inline const juce::Colour tabIdle { 0xff999999 };
inline const juce::Colour tabBaseLine { 0xffc9c9c9 };
} // namespace EditorColours
