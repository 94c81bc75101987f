#include "SidebarBlurb.h"

void SidebarBlurb::paint (juce::Graphics&) {}
