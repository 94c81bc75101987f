#pragma once

#include <juce_core/juce_core.h>

// One running program per user. The framework's own lock is a single file for the whole machine,
// owned by whoever started first, which stops other users or lets them run any number of copies.
// This one is an advisory lock (flock) on a file of the user's own, held while the object lives;
// the kernel lets go of it when the process ends, however it ends, so a crash leaves nothing stale.
// Only Linux and the BSDs have it; elsewhere it never counts as held, and the framework's lock
// stays in use.
class UserInstanceLock
{
public:
   #if JUCE_LINUX || JUCE_BSD
    static constexpr bool isSupported = true;
   #else
    static constexpr bool isSupported = false;
   #endif

    // "<name>.lock" in $XDG_RUNTIME_DIR when that is an absolute path, otherwise in settingsFolder.
    static juce::File fileFor (const juce::String& applicationName, const juce::File& settingsFolder);

    // Creates the file (and its folder) when missing and takes the lock if it is free, without waiting.
    explicit UserInstanceLock (const juce::File& file);
    ~UserInstanceLock();

    // True only when another holder has the lock. A file that cannot be opened counts as free:
    // the program then runs unguarded rather than not at all.
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }

private:
    int handle = -1;
    bool heldElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE (UserInstanceLock)
};
