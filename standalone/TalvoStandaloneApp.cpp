#include "TalvoStandaloneApp.h"

#if JucePlugin_Build_Standalone

#include "SettingsFileCheck.h"

#include <iostream>

namespace
{
juce::File configHomeFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // Relative paths are invalid there and are ignored.
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File ("~/.config");
}
} // namespace

TalvoStandaloneApp::TalvoStandaloneApp (MidiInputWatch::DeviceList listMidiInputs, EnableMidiInput enableMidiInput)
    : midiInputWatch (std::move (listMidiInputs),
                      [this, enable = std::move (enableMidiInput)] (const juce::String& identifier)
                      {
                          enable (mainWindow->getDeviceManager(), identifier);
                      })
{
}

TalvoStandaloneApp::~TalvoStandaloneApp() = default;

juce::PropertiesFile::Options TalvoStandaloneApp::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Talvo";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

   #if JUCE_LINUX || JUCE_BSD
    // An empty folder name would give ~/.Talvo here.
    options.folderName = configHomeFolder().getChildFile (options.applicationName).getFullPathName();
   #endif

    return options;
}

juce::File TalvoStandaloneApp::getInstanceLockFile()
{
    const auto options = getSettingsOptions();
    return UserInstanceLock::fileFor (options.applicationName, options.getDefaultFile().getParentDirectory());
}

void TalvoStandaloneApp::initialise (const juce::String&)
{
    instanceLock = std::make_unique<UserInstanceLock> (getInstanceLockFile());

    // This user's program already runs: end before touching its settings or showing a window.
    if (instanceLock->isHeldElsewhere())
    {
        quit();
        return;
    }

    quitSignalPipe = std::make_unique<QuitSignalPipe> ([this] { systemRequestedQuit(); });
    openSettings();
    auto* settings = appProperties.getUserSettings();

    knownMidiInputIds = std::make_unique<juce::StringArray> (MidiInputWatch::readKnownIds (*settings));

    // The window builds the holder itself. The settings stay appProperties' own.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), windowColour, settings, false,
                                                                 juce::String(), nullptr,
                                                                 juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                 false);

    timerCallback();
    startTimer (midiCheckIntervalMs);
    mainWindow->setVisible (true);
}

void TalvoStandaloneApp::openSettings()
{
    auto options = getSettingsOptions();
    const auto check = SettingsFileCheck::run (options, juce::Time::getCurrentTime());
    options.doNotSave = ! check.savingAllowed;

    for (const auto& warning : check.warnings)
        std::cerr << warning << std::endl;

    appProperties.setStorageParameters (options);
}

void TalvoStandaloneApp::timerCallback()
{
    if (mainWindow == nullptr || knownMidiInputIds == nullptr)
        return;

    midiInputWatch.check (*knownMidiInputIds, *appProperties.getUserSettings());
}

void TalvoStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        retryQuitAt (juce::Time::getMillisecondCounter() + (juce::uint32) quitRetryDelayMs);
    else
        quit();
}

// The framework's timer thread counts time that passed before a timer was added, so a delay can
// end early: until the retry is due, it waits again for what is left.
void TalvoStandaloneApp::retryQuitAt (juce::uint32 dueMs)
{
    const auto leftMs = (int) (dueMs - juce::Time::getMillisecondCounter());

    if (leftMs > 0)
        juce::Timer::callAfterDelay (leftMs, [dueMs] { retryQuitAt (dueMs); });
    else if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void TalvoStandaloneApp::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void TalvoStandaloneApp::shutdown()
{
    stopTimer();

    // Quits that bypass systemRequestedQuit and the close button (a signal, the framework's own
    // quit) would otherwise lose the last changes. Without initialise there is no window.
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    mainWindow.reset();
    appProperties.saveIfNeeded();
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TalvoStandaloneApp();
}

#endif
