#include "StandaloneTestSupport.h"

#include "editor/TalvoAudioProcessorEditor.h"
#include "engine/TalvoAudioProcessor.h"
#include "standalone/TalvoStandaloneApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::File settingsFileIn (const juce::File& configHome)
{
    return configHome.getChildFile ("Talvo").getChildFile ("Talvo.settings");
}

juce::String stateText (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toBase64Encoding();
}

constexpr const char* settingsDialogTitle = "Audio/MIDI Settings";

int numWindowsNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += desktop.getComponent (i)->getName() == name ? 1 : 0;

    return count;
}

void setNormalised (juce::AudioProcessor& processor, const char* id, float value)
{
    auto& store = dynamic_cast<TalvoAudioProcessor&> (processor).paramState;
    store.getParameter (id)->setValueNotifyingHost (value);
}

// One call of the application's enable step.
struct EnabledInput
{
    juce::AudioDeviceManager* deviceManager;
    juce::String identifier;
    bool windowVisible;
};

// The application object as the framework's entry routine drives it, under the test's own home
// folder, with a MIDI device list the test controls and an enable step that records its calls.
class StandaloneAppFixture : public ::testing::Test
{
protected:
    StandaloneAppFixture()
        : app (std::make_unique<TalvoStandaloneApp> ([this] { return midiInputs; },
                                                     [this] (juce::AudioDeviceManager& deviceManager, const juce::String& identifier)
                                                     {
                                                         enabledInputs.push_back ({ &deviceManager, identifier,
                                                                                    app->getMainWindow()->isVisible() });
                                                     }))
    {
    }

    void addMidiInput (const juce::String& identifier) { midiInputs.add ({ "Input " + identifier, identifier }); }

    juce::StandalonePluginHolder& holder() { return *app->getMainWindow()->getPluginHolder(); }
    juce::PropertySet& settings() { return *holder().settings; }
    juce::AudioProcessor& processor() { return *holder().processor; }

    TemporaryHome home;
    const juce::File configHome { home.folder.getChildFile ("xdg") };
    ScopedEnvironmentVariable configHomeVariable { "XDG_CONFIG_HOME", configHome.getFullPathName() };
    juce::Array<juce::MidiDeviceInfo> midiInputs;
    std::vector<EnabledInput> enabledInputs;
    std::unique_ptr<TalvoStandaloneApp> app;
};
} // namespace

TEST (StandaloneSettingsPlace, IsTalvoInsideXdgConfigHomeOrInsideDotConfig)
{
    const TemporaryHome home;
    const auto dotConfig = settingsFileIn (home.folder.getChildFile (".config"));
    const auto xdg = home.folder.getChildFile ("xdg-config");

    const struct
    {
        const char* name;
        std::optional<juce::String> configHome;
        juce::File expected;
    } rows[] {
        { "XDG_CONFIG_HOME set", xdg.getFullPathName(), settingsFileIn (xdg) },
        { "XDG_CONFIG_HOME unset", std::nullopt, dotConfig },
        { "XDG_CONFIG_HOME empty", juce::String(), dotConfig },
        { "XDG_CONFIG_HOME relative, which is invalid", juce::String ("relative/config"), dotConfig },
    };

    for (const auto& row : rows)
    {
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", row.configHome);
        EXPECT_EQ (TalvoStandaloneApp::getSettingsOptions().getDefaultFile().getFullPathName(),
                   row.expected.getFullPathName())
            << row.name;
    }
}

// The framework calls shutdown also on a start it refused because another instance runs.
TEST_F (StandaloneAppFixture, ShutdownWithoutInitialiseTouchesNothing)
{
    app->shutdown();
    app->anotherInstanceStarted ("--again");
    app.reset();

    EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_FALSE (home.folder.getChildFile (".Talvo").exists());
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F (StandaloneAppFixture, InitialiseShowsTheEditorInTheWindowAndShutdownWritesEveryKey)
{
    addMidiInput ("20-0");
    addMidiInput ("24-0");
    app->initialise ({});

    auto* window = app->getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Talvo");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xfff1efea));
    EXPECT_EQ (app->getApplicationVersion(), "1.0.1");
    EXPECT_NE (dynamic_cast<TalvoAudioProcessorEditor*> (processor().getActiveEditor()), nullptr);
    EXPECT_FALSE (holder().settings.willDeleteObject()) << "the settings belong to the application's properties";
    EXPECT_EQ (settings().getValue ("knownMidiInputs"), "20-0\n24-0") << "checked before the window showed";

    setNormalised (processor(), "ring", 0.75f);
    const auto lastState = stateText (processor());
    app->shutdown();

    EXPECT_EQ (app->getMainWindow(), nullptr);
    const auto file = settingsFileIn (configHome);
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_FALSE (home.folder.getChildFile (".Talvo").exists());
    EXPECT_FALSE (home.folder.getChildFile (".config").exists());

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    juce::PropertiesFile written (file, TalvoStandaloneApp::getSettingsOptions());
    for (const auto* key : { "knownMidiInputs", "filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY" })
        EXPECT_TRUE (written.containsKey (key)) << key;

    EXPECT_FALSE (written.containsKey ("lastStateFile")) << "no state file was chosen";
    EXPECT_EQ (written.getValue ("knownMidiInputs"), "20-0\n24-0");
    EXPECT_EQ (written.getValue ("filterState"), lastState) << "shutdown stores the last values";
}

TEST_F (StandaloneAppFixture, AnInputConnectedWhileRunningIsAddedByTheTimerAndNeverForgotten)
{
    addMidiInput ("20-0");
    app->initialise ({});
    ASSERT_EQ (settings().getValue ("knownMidiInputs"), "20-0");

    addMidiInput ("28-0");
    EXPECT_TRUE (pumpMessagesUntil ([this] { return settings().getValue ("knownMidiInputs") == "20-0\n28-0"; }, 2000))
        << settings().getValue ("knownMidiInputs");

    midiInputs.clear();
    pumpMessagesUntil ([] { return false; }, 2 * TalvoStandaloneApp::midiCheckIntervalMs);
    EXPECT_EQ (settings().getValue ("knownMidiInputs"), "20-0\n28-0");

    app->shutdown();
}

// The device layer would refuse these made-up inputs, so the enable step is the test's.
TEST_F (StandaloneAppFixture, ANewInputIsEnabledOnTheHoldersDeviceManagerByItsIdentifier)
{
    addMidiInput ("20-0");
    app->initialise ({});

    ASSERT_EQ (enabledInputs.size(), 1u);
    EXPECT_EQ (enabledInputs[0].deviceManager, &holder().deviceManager);
    EXPECT_EQ (enabledInputs[0].identifier, "20-0") << "not the name, \"" << midiInputs[0].name << "\"";
    EXPECT_FALSE (enabledInputs[0].windowVisible) << "enabled before the window shows";

    addMidiInput ("28-0");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return enabledInputs.size() == 2; }, 2000));
    EXPECT_EQ (enabledInputs[1].deviceManager, &holder().deviceManager);
    EXPECT_EQ (enabledInputs[1].identifier, "28-0");

    pumpMessages (2 * TalvoStandaloneApp::midiCheckIntervalMs);
    EXPECT_EQ (enabledInputs.size(), 2u) << "a known input is enabled only once";

    app->shutdown();
}

// The framework writes over a settings file it could not load; the program keeps it aside first.
TEST_F (StandaloneAppFixture, ABrokenSettingsFileIsKeptAsideAndTheNextSoundGoesToAFreshFile)
{
    const auto file = settingsFileIn (configHome);
    const juce::String garbage ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\"VkMy");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (garbage, false, false, nullptr));

    app->initialise ({});
    ASSERT_NE (app->getMainWindow(), nullptr);
    EXPECT_FALSE (settings().containsKey ("filterState")) << "the program starts with empty settings";

    setNormalised (processor(), "ring", 0.75f);
    const auto lastState = stateText (processor());
    app->shutdown();

    const auto kept = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Talvo.settings.unreadable-*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), garbage);

    juce::PropertiesFile written (file, TalvoStandaloneApp::getSettingsOptions());
    EXPECT_TRUE (written.isValidFile());
    EXPECT_EQ (written.getValue ("filterState"), lastState);
}

// Another start by this user finds the lock taken from initialise until the application object is
// gone, after its last write of the settings.
TEST_F (StandaloneAppFixture, TheRunningProgramHoldsThisUsersLockUntilItIsGone)
{
    const auto lockFile = TalvoStandaloneApp::getInstanceLockFile();
    EXPECT_EQ (lockFile.getFullPathName(), configHome.getChildFile ("Talvo/Talvo.lock").getFullPathName());
    EXPECT_FALSE (UserInstanceLock (lockFile).isHeldElsewhere());

    app->initialise ({});
    EXPECT_TRUE (UserInstanceLock (lockFile).isHeldElsewhere());

    app->shutdown();
    EXPECT_TRUE (UserInstanceLock (lockFile).isHeldElsewhere()) << "held until the settings are written at the very end";

    app.reset();
    EXPECT_FALSE (UserInstanceLock (lockFile).isHeldElsewhere());
}

TEST_F (StandaloneAppFixture, AnotherInstanceStartedBringsTheWindowToTheFront)
{
    app->initialise ({});
    juce::DocumentWindow other ("other", juce::Colours::grey, 0);
    other.setBounds (0, 0, 200, 100);
    other.setVisible (true);
    other.toFront (false);

    auto& desktop = juce::Desktop::getInstance();
    ASSERT_EQ (desktop.getComponent (desktop.getNumComponents() - 1), &other);

    app->anotherInstanceStarted ({});
    EXPECT_EQ (desktop.getComponent (desktop.getNumComponents() - 1), app->getMainWindow());

    app->shutdown();
}

// With the audio settings dialog open: the request stores the state and dismisses the dialog;
// a dialog that comes up again before the retry is dismissed by the retry 100 ms later, and the
// retry after that quits. Every request stores the state again. The 100 ms hold also when other
// timers already run in the process, as they do when the whole program runs.
// Keep this the last test here to post a message: once the quit message is posted, the framework
// posts no other message in this process.
TEST_F (StandaloneAppFixture, QuitRequestDismissesModalsAndRetriesEvery100MsUntilNoneIsLeft)
{
    app->initialise ({});
    auto& modals = *juce::ModalComponentManager::getInstance();

    holder().showAudioSettingsDialog();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return modals.getNumModalComponents() == 1; }, 2000));
    ASSERT_EQ (numWindowsNamed (settingsDialogTitle), 1);

    setNormalised (processor(), "ring", 0.25f);
    const auto started = juce::Time::getMillisecondCounter();
    app->systemRequestedQuit();

    EXPECT_EQ (settings().getValue ("filterState"), stateText (processor()));
    EXPECT_EQ (modals.getNumModalComponents(), 0) << "the settings dialog is dismissed at once";
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    juce::Component comesBack;
    std::optional<juce::uint32> dismissedAfter;
    int dismissResult = -1;
    comesBack.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int result)
                                                                          {
                                                                              dismissResult = result;
                                                                              dismissedAfter = juce::Time::getMillisecondCounter() - started;
                                                                          }));
    setNormalised (processor(), "ring", 0.5f);
    const auto stateAtRetry = stateText (processor());

    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 3000));
    const auto quitAfter = juce::Time::getMillisecondCounter() - started;

    ASSERT_TRUE (dismissedAfter.has_value());
    EXPECT_EQ (dismissResult, 0);
    EXPECT_GE (*dismissedAfter, 100u) << "the first retry waits 100 ms";
    EXPECT_GE (quitAfter, 200u) << "the second retry waits 100 ms more";
    EXPECT_EQ (settings().getValue ("filterState"), stateAtRetry) << "a retry stores the state again";
    EXPECT_EQ (modals.getNumModalComponents(), 0);
    EXPECT_TRUE (pumpMessagesUntil ([] { return numWindowsNamed (settingsDialogTitle) == 0; }, 1000)) << "the dialog is deleted";

    app->shutdown();
}
