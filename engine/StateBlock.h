#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

void writeStateBlock (juce::AudioProcessorValueTreeState& store, juce::MemoryBlock& destination);
void readStateBlock (juce::AudioProcessorValueTreeState& store, const void* data, int sizeInBytes);
