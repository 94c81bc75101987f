#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <iterator>
#include <csignal>
#include <functional>

// On Linux, SIGINT makes the framework quit without asking the application, and SIGTERM (sent by
// a desktop at log-out) and SIGHUP (the terminal closing) end the process outright, so the sound
// would be lost. While one of these exists, the three signals only write a byte to a pipe; the
// message loop watches the pipe and calls onQuitSignal on the message thread. A SIGHUP ignored at
// start (nohup) stays ignored. The previous handlers come back when it is deleted.
// Elsewhere it does nothing. At most one exists at a time.
class QuitSignalPipe
{
public:
    explicit QuitSignalPipe (std::function<void()> onQuitSignal);
    ~QuitSignalPipe();

private:
    void drain();

    std::function<void()> onQuitSignal;
    int readEnd = -1;
    int writeEnd = -1;
   #if JUCE_LINUX || JUCE_BSD
    static constexpr int quitSignals[] { SIGTERM, SIGINT, SIGHUP };
    std::array<struct sigaction, std::size (quitSignals)> previous {};
   #endif

    JUCE_DECLARE_NON_COPYABLE (QuitSignalPipe)
};
