#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state: the store's "PARAMS" tree as XML inside the framework's binary block.
void writeStateBlock (juce::AudioProcessorValueTreeState& store, juce::MemoryBlock& destination);

// Applies a block written by writeStateBlock (or an older or partial one); ignores anything else.
void readStateBlock (juce::AudioProcessorValueTreeState& store, const void* data, int sizeInBytes);

// The format needs two levels; the framework's parser recurses once per level, so deeper text is refused.
constexpr int maxStateNestingDepth = 8;
