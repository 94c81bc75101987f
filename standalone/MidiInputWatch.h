#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// Enables each MIDI input the first time the program ever sees it. The identifiers seen so far
// live in the settings under "knownMidiInputs", one per line, so an input the user disables
// later stays disabled across restarts.
class MidiInputWatch
{
public:
    using DeviceList = std::function<juce::Array<juce::MidiDeviceInfo>()>;
    using EnableInput = std::function<void (const juce::String& identifier)>;

    static constexpr const char* settingsKey = "knownMidiInputs";

    MidiInputWatch (DeviceList listDevices, EnableInput enableInput);

    // Blank and whitespace-only lines are dropped; a missing key gives an empty list.
    static juce::StringArray readKnownIds (juce::PropertySet& settings);

    // Appends the inputs not seen before to knownIds, enables them in the order listed and stores
    // the whole list, also when nothing was new (the property set ignores an unchanged text).
    void check (juce::StringArray& knownIds, juce::PropertySet& settings) const;

private:
    DeviceList listDevices;
    EnableInput enableInput;
};
