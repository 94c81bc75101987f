#include "StandaloneTestSupport.h"

#include "standalone/MidiInputWatch.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Stands in for the device layer: the inputs present now, and the ones the watch enabled.
struct FakeMidiInputs
{
    juce::StringArray present;
    juce::StringArray enabled;

    MidiInputWatch makeWatch()
    {
        return { [this]
                 {
                     juce::Array<juce::MidiDeviceInfo> devices;

                     for (const auto& identifier : present)
                         devices.add ({ "Input " + identifier, identifier });

                     return devices;
                 },
                 [this] (const juce::String& identifier) { enabled.add (identifier); } };
    }
};

juce::StringArray linesOf (std::initializer_list<const char*> lines)
{
    juce::StringArray array;

    for (const auto* line : lines)
        array.add (line);

    return array;
}

struct WatchRow
{
    const char* name;
    std::optional<juce::String> stored;
    juce::StringArray present;
    juce::StringArray expectedEnabled;
    juce::String expectedStored;
};
} // namespace

TEST (MidiInputWatch, EnablesOnlyInputsNeverSeenAndStoresEveryKnownIdentifier)
{
    const WatchRow rows[] {
        { "first start with two inputs", std::nullopt, linesOf ({ "20-0", "24-0" }), linesOf ({ "20-0", "24-0" }), "20-0\n24-0" },
        { "a known input is not enabled again", "20-0", linesOf ({ "20-0", "24-0" }), linesOf ({ "24-0" }), "20-0\n24-0" },
        { "identifiers differing in case are different inputs", "usb-a", linesOf ({ "USB-A" }), linesOf ({ "USB-A" }), "usb-a\nUSB-A" },
        { "blank and whitespace lines are dropped", "\n20-0\r\n  \n\t\r24-0\n", linesOf ({ "20-0", "24-0", "28-0" }),
          linesOf ({ "28-0" }), "20-0\n24-0\n28-0" },
        { "no inputs store an empty text", std::nullopt, {}, {}, "" },
        { "a disconnected input stays known", "20-0\n24-0", linesOf ({ "24-0" }), {}, "20-0\n24-0" },
    };

    for (const auto& row : rows)
    {
        juce::PropertySet settings;

        if (row.stored.has_value())
            settings.setValue (MidiInputWatch::settingsKey, *row.stored);

        FakeMidiInputs inputs { row.present, {} };
        auto known = MidiInputWatch::readKnownIds (settings);
        inputs.makeWatch().check (known, settings);

        EXPECT_EQ (inputs.enabled, row.expectedEnabled) << row.name << ": enabled " << inputs.enabled.joinIntoString (",");
        EXPECT_TRUE (settings.containsKey (MidiInputWatch::settingsKey)) << row.name;
        EXPECT_EQ (settings.getValue (MidiInputWatch::settingsKey), row.expectedStored) << row.name;
        EXPECT_EQ (known.joinIntoString ("\n"), row.expectedStored) << row.name << ": the list in memory";
    }
}

// No file yet: every input present at start is enabled, and a later check with the same inputs
// neither enables anything again nor marks the file as changed.
TEST (MidiInputWatch, AMissingSettingsFileEnablesEveryInputPresentOnce)
{
    const TemporaryHome home;
    const auto file = home.folder.getChildFile ("Talvo.settings");
    juce::PropertiesFile settings (file, {});
    ASSERT_FALSE (file.exists());

    FakeMidiInputs inputs { linesOf ({ "14-0", "20-0", "24-1" }), {} };
    const auto watch = inputs.makeWatch();
    auto known = MidiInputWatch::readKnownIds (settings);
    watch.check (known, settings);

    EXPECT_EQ (inputs.enabled, linesOf ({ "14-0", "20-0", "24-1" }));
    ASSERT_TRUE (settings.save());

    watch.check (known, settings);
    EXPECT_EQ (inputs.enabled.size(), 3) << "enabled again: " << inputs.enabled.joinIntoString (",");
    EXPECT_FALSE (settings.needsToBeSaved()) << "an unchanged list marks the file as changed";

    // A restart reads the stored list back and finds nothing new.
    juce::PropertiesFile reopened (file, {});
    FakeMidiInputs afterRestart { inputs.present, {} };
    auto knownAfterRestart = MidiInputWatch::readKnownIds (reopened);
    afterRestart.makeWatch().check (knownAfterRestart, reopened);
    EXPECT_TRUE (afterRestart.enabled.isEmpty()) << afterRestart.enabled.joinIntoString (",");
}
