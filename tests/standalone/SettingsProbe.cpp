// Prepares and reads the standalone program's settings file for the program tests:
//
//     TalvoSettingsProbe seed <settings-file>   writes a file whose "filterState" puts every parameter
//                                               at the end of its range farther from its default
//     TalvoSettingsProbe state <settings-file>  prints the parameters that the file's "filterState"
//                                               holds, one "id value" line each; fails without one
//     TalvoSettingsProbe defaults               prints a new processor's parameters the same way
//     TalvoSettingsProbe keys <settings-file>   prints the file's keys, one per line
//     TalvoSettingsProbe wait-unlocked <s>      waits up to s seconds until no program holds this
//                                               user's single-instance lock

#include "engine/Parameters.h"
#include "engine/TalvoAudioProcessor.h"
#include "standalone/TalvoStandaloneApp.h"

#include <iostream>
#include <map>

namespace
{
constexpr const char* stateKey = "filterState";

int printParameters (TalvoAudioProcessor& processor)
{
    for (const auto& spec : paramSpecs())
        std::cout << spec.id << " " << processor.paramState.getRawParameterValue (spec.id)->load() << "\n";

    return 0;
}

juce::PropertiesFile openSettings (const juce::String& path)
{
    return { juce::File::getCurrentWorkingDirectory().getChildFile (path), TalvoStandaloneApp::getSettingsOptions() };
}

int seed (const juce::String& path)
{
    TalvoAudioProcessor processor;

    for (const auto& spec : paramSpecs())
    {
        auto* parameter = processor.paramState.getParameter (spec.id);
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    auto settings = openSettings (path);
    settings.getFile().getParentDirectory().createDirectory();
    settings.setValue (stateKey, block.toBase64Encoding());
    return settings.save() ? 0 : 1;
}

int state (const juce::String& path)
{
    auto settings = openSettings (path);
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (settings.getValue (stateKey)) || block.getSize() == 0)
    {
        std::cerr << "no " << stateKey << " in " << settings.getFile().getFullPathName() << "\n";
        return 1;
    }

    TalvoAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    return printParameters (processor);
}

int defaults()
{
    TalvoAudioProcessor processor;
    return printParameters (processor);
}

int keys (const juce::String& path)
{
    auto settings = openSettings (path);

    for (const auto& key : settings.getAllProperties().getAllKeys())
        std::cout << key << "\n";

    return 0;
}

int waitUnlocked (const juce::String& seconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds.getIntValue() * 1000;

    // The program's own file, looked up as the program does; each try lets go at once.
    while (UserInstanceLock (TalvoStandaloneApp::getInstanceLockFile()).isHeldElsewhere())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return 1;

        juce::Thread::sleep (50);
    }

    return 0;
}

int run (const juce::StringArray& args)
{
    const std::map<juce::String, std::function<int()>> commands {
        { "seed", [&] { return seed (args[1]); } },
        { "state", [&] { return state (args[1]); } },
        { "defaults", [] { return defaults(); } },
        { "keys", [&] { return keys (args[1]); } },
        { "wait-unlocked", [&] { return waitUnlocked (args[1]); } },
    };

    const auto command = commands.find (args[0]);

    if (command == commands.end() || (args[0] != "defaults" && args.size() != 2))
    {
        std::cerr << "usage: TalvoSettingsProbe seed|state|keys <settings-file> | defaults | wait-unlocked <seconds>\n";
        return 2;
    }

    return command->second();
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    return run (args);
}
