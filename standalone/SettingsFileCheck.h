#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Runs before the framework opens the settings file, because the framework writes over a file it
// could not load. A file that is there but does not load as settings (unreadable, not the
// framework's settings, a folder in its place) is moved aside, byte for byte, to a new name beside
// it that says why and when; the program then starts with empty settings. A file that cannot be
// moved must not be written over, and a folder that cannot be written keeps nothing: both turn
// saving off. An empty file counts as no settings. Each finding gives one line for the user.
struct SettingsFileCheck
{
    static SettingsFileCheck run (const juce::PropertiesFile::Options& options, juce::Time now);

    bool savingAllowed = true;
    juce::File movedTo;
    juce::StringArray warnings;
};
