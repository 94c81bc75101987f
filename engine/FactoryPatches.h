#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <vector>

// Real parameter values by id, visited in the ids' byte order ("fA" before "fD" before "flutter").
using FactoryPatch = std::map<juce::String, float>;

struct PatchCategory
{
    const char* name;
    std::vector<int> patchIndices;
};

// Nineteen patches; entry k of both lists is the same patch.
const std::vector<juce::String>& factoryPatchNames();
const std::vector<FactoryPatch>& factoryPatches();

// The Patches page's groups, each index 0..18 in exactly one of them, in display order.
extern const std::vector<PatchCategory> patchCategories;

// Writes each value, in key order, snapped to its parameter's range and normalised, with host
// notification and without a change gesture; ids the store lacks are skipped.
void writeParameterValues (juce::AudioProcessorValueTreeState& store, const FactoryPatch& values);
