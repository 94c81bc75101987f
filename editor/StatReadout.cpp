#include "StatReadout.h"

StatReadout::StatReadout (juce::String label, juce::String value)
    : labelText (std::move (label)), valueText (std::move (value))
{
}

void StatReadout::paint (juce::Graphics&) {}
