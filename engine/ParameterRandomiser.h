#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Draws a new sound for every parameter but "sub" and "out", written with host notification.
void randomiseParameters (juce::AudioProcessorValueTreeState& store, juce::Random& random);
