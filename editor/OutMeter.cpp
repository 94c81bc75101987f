#include "OutMeter.h"

void OutMeter::paint (juce::Graphics&) {}
