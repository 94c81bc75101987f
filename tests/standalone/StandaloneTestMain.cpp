#include "standalone/TalvoStandaloneApp.h"

#include <gtest/gtest.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    // As in the program: the framework then treats the process as a standalone application, which
    // the application object's base expects (and installs its X error and SIGINT handlers).
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    // The holder's device scan must not meet a JACK server that runs for someone else.
    setenv ("JACK_DEFAULT_SERVER", ("talvo-unit-" + juce::String (getpid())).toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);

    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
