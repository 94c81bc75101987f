#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

// The built bundle as a host meets it: scanned by path and instantiated through the
// framework's VST3 hosting. Everything here runs on the message thread unless it says otherwise.
constexpr int numTalvoParameters = 31;

const juce::PluginDescription& talvoDescription();
std::unique_ptr<juce::AudioPluginInstance> createHostedTalvo (double sampleRate, int blockSize);

// The plug-in's own parameters are the first 31 that the host lists, in table order.
juce::AudioProcessorParameter& talvoParameter (juce::AudioProcessor& plugin, int index);
std::vector<float> readTalvoValues (juce::AudioProcessor& plugin);
void writeTalvoValues (juce::AudioProcessor& plugin, const std::vector<float>& normalisedValues);
std::vector<float> randomTalvoValues (juce::Random& random);

// One step of the float round trip that a value makes through its real unit and back.
constexpr float normalisedTolerance = 1.0e-6f;
void expectTalvoValues (const std::vector<float>& actual, const std::vector<float>& expected, const juce::String& context);

juce::MemoryBlock saveHostState (juce::AudioProcessor& plugin);
void restoreHostState (juce::AudioProcessor& plugin, const juce::MemoryBlock& hostState);

// The host's state wraps the plug-in's component state; these reach into it and build one
// around any bytes, so that those bytes arrive at the plug-in as a host would hand them over.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& componentState);

void pumpMessages (int milliseconds);

struct HostedTalvoTest : public ::testing::Test
{
    void SetUp() override
    {
        plugin = createHostedTalvo (44100.0, 512);
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
