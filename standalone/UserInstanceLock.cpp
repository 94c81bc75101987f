#include "UserInstanceLock.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

juce::File UserInstanceLock::fileFor (const juce::String& applicationName, const juce::File& settingsFolder)
{
    const auto runtimeDir = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const auto folder = juce::File::isAbsolutePath (runtimeDir) ? juce::File (runtimeDir) : settingsFolder;
    return folder.getChildFile (applicationName + ".lock");
}

#if JUCE_LINUX || JUCE_BSD

UserInstanceLock::UserInstanceLock (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    // Any open mode can be locked, and a child started by exec must not inherit the lock.
    handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);

    if (handle < 0)
        return;

    int result;

    do
        result = ::flock (handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    heldElsewhere = result != 0 && errno == EWOULDBLOCK;
}

UserInstanceLock::~UserInstanceLock()
{
    if (handle >= 0)
        ::close (handle);
}

#else

UserInstanceLock::UserInstanceLock (const juce::File&) {}
UserInstanceLock::~UserInstanceLock() = default;

#endif
