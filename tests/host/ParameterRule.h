#pragma once

#include "engine/Parameters.h"

// The parameter table's rule for what a host sees: Frequency and Time rows map normalised values
// to equal ratios of their range, every other row maps them linearly.
float realFromNormalised (const ParamSpec& spec, float normalised);
float normalisedFromReal (const ParamSpec& spec, float real);
juce::String expectedText (const ParamSpec& spec, float normalised);

// A parameter's row in the table, which is also its place in the host's list.
int tableIndex (const char* id);
