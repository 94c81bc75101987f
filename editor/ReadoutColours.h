#pragma once

#include "EditorColours.h"

// Colours of the output read-outs that nothing else draws with.
namespace ReadoutColours
{
inline const juce::Colour cellLow { 0xff2a2a26 };  // left of the activity bar
inline const juce::Colour cellMid { 0xff4a8a52 };
inline const juce::Colour cellHigh { 0xffb5432f }; // the loudest fifth
inline const juce::Colour cellUnlit { EditorColours::rule.withAlpha ((juce::uint8) 0x66) };
inline const juce::Colour waveBracket { 0xff000000 };
inline const juce::Colour waveLine { 0xffffffff };
inline const juce::Colour waveBackground { EditorColours::sidebar }; // what the editor paints behind the display
inline const juce::Colour readoutLabel { EditorColours::mutedText };
} // namespace ReadoutColours
