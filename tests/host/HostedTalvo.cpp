/*
 * Loads the built plug-in through the framework's VST3 host and gives tests the means to drive it.
 * One scan of the bundle supplies the description from which instances are created. Parameter
 * values travel as normalised floats in table order, and a saved state can be unwrapped to the
 * component's own bytes and wrapped again for restoring.
 */
#include "HostedTalvo.h"

#include "engine/Parameters.h"

namespace
{
// The framework's VST3 host keeps each interface's state as base64 text under its name.
constexpr const char* componentTag = "IComponent";

juce::File talvoBundle()
{
    return juce::File (TALVO_VST3_BUNDLE);
}

// A failed scan is recorded without stopping, and an empty description is returned so that nothing
// dereferences a missing entry.
juce::PluginDescription scanBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, talvoBundle().getFullPathName());
    EXPECT_EQ (found.size(), 1) << "plug-in types in " << talvoBundle().getFullPathName();
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}
} // namespace

const juce::PluginDescription& talvoDescription()
{
    // Scanned on the first call only, so a failed scan is kept too and is reported just in the
    // test that made that call.
    static const juce::PluginDescription description = scanBundle();
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> createHostedTalvo (double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format.
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    // On failure the instance is null and the error says why. The expectation does not stop the
    // test, so callers must check the pointer.
    auto instance = formats.createPluginInstance (talvoDescription(), sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error << " loading " << talvoBundle().getFullPathName();
    return instance;
}

juce::AudioProcessorParameter& talvoParameter (juce::AudioProcessor& plugin, int index)
{
    return *plugin.getParameters()[index];
}

std::vector<float> readTalvoValues (juce::AudioProcessor& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < numTalvoParameters; ++i)
        values.push_back (talvoParameter (plugin, i).getValue());
    return values;
}

// Needs at least numTalvoParameters values, each from 0 to 1.
void writeTalvoValues (juce::AudioProcessor& plugin, const std::vector<float>& normalisedValues)
{
    for (int i = 0; i < numTalvoParameters; ++i)
        talvoParameter (plugin, i).setValueNotifyingHost (normalisedValues[(size_t) i]);
}

// Values lie from 0 up to but not including 1, and the same seed gives the same set.
std::vector<float> randomTalvoValues (juce::Random& random)
{
    std::vector<float> values;
    for (int i = 0; i < numTalvoParameters; ++i)
        values.push_back (random.nextFloat());
    return values;
}

// The length comes from the expected values, so the actual ones must be at least as many.
void expectTalvoValues (const std::vector<float>& actual, const std::vector<float>& expected, const juce::String& context)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], normalisedTolerance) << context << ": " << paramSpecs()[i].id;
}

juce::MemoryBlock saveHostState (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

void restoreHostState (juce::AudioProcessor& plugin, const juce::MemoryBlock& hostState)
{
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Gives an empty block when the state is not the host's XML or has no component entry.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName (componentTag))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

// Writes the component entry alone, so anything else a saved state held is not carried over.
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& componentState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    return hostState;
}

// Blocks the message thread while queued asynchronous callbacks are delivered.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
