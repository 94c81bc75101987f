#include "ParameterRandomiser.h"

void randomiseParameters (juce::AudioProcessorValueTreeState&, juce::Random&) {}
