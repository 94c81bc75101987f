#include "WaveField.h"

void WaveField::updateFromScope (const float (&)[scopeSize], const float (&)[scopeSize])
{
    repaint();
}

void WaveField::paint (juce::Graphics&) {}
