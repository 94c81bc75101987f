#include "ParamTabPage.h"

ParamTabPage::ParamTabPage (juce::AudioProcessorValueTreeState&, int) {}
