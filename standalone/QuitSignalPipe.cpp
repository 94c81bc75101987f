#include "QuitSignalPipe.h"

#if JUCE_LINUX || JUCE_BSD

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// A signal handler may only reach a global, and may only make async-signal-safe calls.
volatile std::sig_atomic_t signalWriteEnd = -1;

void writeQuitByte (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

// Returns the handler found; a SIGHUP that nohup ignores keeps being ignored.
struct sigaction install (int signalNumber)
{
    struct sigaction previous {};
    sigaction (signalNumber, nullptr, &previous);

    if (signalNumber == SIGHUP && previous.sa_handler == SIG_IGN)
        return previous;

    struct sigaction action {};
    action.sa_handler = writeQuitByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (signalNumber, &action, nullptr);
    return previous;
}
} // namespace

QuitSignalPipe::QuitSignalPipe (std::function<void()> onQuitSignalToUse)
    : onQuitSignal (std::move (onQuitSignalToUse))
{
    jassert (signalWriteEnd < 0);

    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalWriteEnd = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    for (size_t i = 0; i < previous.size(); ++i)
        previous[i] = install (quitSignals[i]);
}

QuitSignalPipe::~QuitSignalPipe()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < previous.size(); ++i)
        sigaction (quitSignals[i], &previous[i], nullptr);

    signalWriteEnd = -1;

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignalPipe::drain()
{
    // Signals that arrived together make one request.
    char bytes[64];

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    onQuitSignal();
}

#else

QuitSignalPipe::QuitSignalPipe (std::function<void()> onQuitSignalToUse)
    : onQuitSignal (std::move (onQuitSignalToUse))
{
}

QuitSignalPipe::~QuitSignalPipe() = default;

void QuitSignalPipe::drain() {}

#endif
