#include "Wordmark.h"

void Wordmark::paint (juce::Graphics&) {}
