#include "ActivityBar.h"

void ActivityBar::paint (juce::Graphics&) {}
