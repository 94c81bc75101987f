#pragma once

#include "tests/MessagePump.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

// Sets (or, given nothing, removes) an environment variable and puts the old value back.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const std::optional<juce::String>& value)
        : name (nameToUse)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String::fromUTF8 (old);

        set (value);
    }

    ~ScopedEnvironmentVariable() { set (previous); }

private:
    void set (const std::optional<juce::String>& value)
    {
        if (value.has_value())
            setenv (name, value->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

// A fresh temporary folder as HOME, with XDG_CONFIG_HOME and XDG_RUNTIME_DIR removed (so the
// instance lock sits in the settings folder too), for one test; deleted afterwards.
class TemporaryHome
{
public:
    TemporaryHome() = default;
    ~TemporaryHome() { folder.deleteRecursively(); }

    const juce::File folder { createFolder() };

private:
    // The name and the folder in one step: ctest runs tests side by side, each in a process of its
    // own, and two of them must never pick the same free name.
    static juce::File createFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("TalvoStandaloneHome-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        const auto* created = ::mkdtemp (pattern.data());
        jassert (created != nullptr);
        return juce::File (juce::String::fromUTF8 (created != nullptr ? created : "/nonexistent"));
    }

    ScopedEnvironmentVariable home { "HOME", folder.getFullPathName() };
    ScopedEnvironmentVariable configHome { "XDG_CONFIG_HOME", std::nullopt };
    ScopedEnvironmentVariable runtimeDir { "XDG_RUNTIME_DIR", std::nullopt };

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
