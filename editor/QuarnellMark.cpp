#include "QuarnellMark.h"

void QuarnellMark::paint (juce::Graphics&) {}
