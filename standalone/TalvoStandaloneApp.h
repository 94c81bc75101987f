#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#if JucePlugin_Build_Standalone

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "MidiInputWatch.h"
#include "QuitSignalPipe.h"
#include "UserInstanceLock.h"

// The standalone program's application object: the one-instance lock, the settings file, the
// framework's window with the plug-in holder inside, the MIDI-input watch and the quit handling.
class TalvoStandaloneApp : public juce::JUCEApplication,
                           private juce::Timer
{
public:
    // A shade darker than the editor's paper, so the window's edge shows against it.
    static inline const juce::Colour windowColour { 0xfff1efea };
    static constexpr int midiCheckIntervalMs = 500;
    static constexpr int quitRetryDelayMs = 100;

    using EnableMidiInput = std::function<void (juce::AudioDeviceManager&, const juce::String& identifier)>;

    explicit TalvoStandaloneApp (MidiInputWatch::DeviceList listMidiInputs = juce::MidiInput::getAvailableDevices,
                                 EnableMidiInput enableMidiInput = enableOnDeviceManager);
    ~TalvoStandaloneApp() override;

    const juce::String getApplicationName() override { return "Talvo"; }
    const juce::String getApplicationVersion() override { return "1.0.1"; }
    // Where the per-user lock works, initialise takes it instead of the framework's machine-wide one.
    bool moreThanOneInstanceAllowed() override { return UserInstanceLock::isSupported; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // "Talvo/Talvo.settings" in the user's configuration folder: $XDG_CONFIG_HOME when it is an
    // absolute path, otherwise ~/.config.
    static juce::PropertiesFile::Options getSettingsOptions();

    // The file of the per-user lock that one running program holds.
    static juce::File getInstanceLockFile();

    // By identifier: names are not unique, and the same device may be named differently later.
    static void enableOnDeviceManager (juce::AudioDeviceManager& deviceManager, const juce::String& identifier)
    {
        deviceManager.setMidiInputDeviceEnabled (identifier, true);
    }

    juce::StandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    void timerCallback() override;
    void openSettings();
    static void retryQuitAt (juce::uint32 dueMs);

    // Declared first, so that it goes only after appProperties' last write of the settings.
    std::unique_ptr<UserInstanceLock> instanceLock;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StringArray> knownMidiInputIds;
    MidiInputWatch midiInputWatch;
    std::unique_ptr<QuitSignalPipe> quitSignalPipe;

    JUCE_DECLARE_NON_COPYABLE (TalvoStandaloneApp)
};

// The framework's entry routine creates the application object through this.
juce::JUCEApplicationBase* juce_CreateApplication();

#endif
