#include "StateBlock.h"

// Minimal state: the store's tree through the framework's binary XML block.
void writeStateBlock (juce::AudioProcessorValueTreeState& store, juce::MemoryBlock& destination)
{
    if (auto xml = store.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void readStateBlock (juce::AudioProcessorValueTreeState& store, const void* data, int sizeInBytes)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (store.state.getType()))
            store.replaceState (juce::ValueTree::fromXml (*xml));
}
