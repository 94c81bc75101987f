#include "MidiInputWatch.h"

MidiInputWatch::MidiInputWatch (DeviceList listDevicesToUse, EnableInput enableInputToUse)
    : listDevices (std::move (listDevicesToUse)),
      enableInput (std::move (enableInputToUse))
{
}

juce::StringArray MidiInputWatch::readKnownIds (juce::PropertySet& settings)
{
    auto ids = juce::StringArray::fromLines (settings.getValue (settingsKey));
    ids.removeEmptyStrings (true);
    return ids;
}

void MidiInputWatch::check (juce::StringArray& knownIds, juce::PropertySet& settings) const
{
    juce::StringArray newIds;

    // Identifiers are compared case-sensitively: one differing only in case is another input.
    for (const auto& device : listDevices())
    {
        if (knownIds.indexOf (device.identifier, false) < 0)
        {
            knownIds.add (device.identifier);
            newIds.add (device.identifier);
        }
    }

    for (const auto& identifier : newIds)
        enableInput (identifier);

    settings.setValue (settingsKey, knownIds.joinIntoString ("\n"));
}
