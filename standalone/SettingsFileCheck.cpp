#include "SettingsFileCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int maxAsideNamesPerMinute = 100;

bool isBroken (const juce::File& file, juce::PropertiesFile::Options options)
{
    if (! file.exists() || (file.existsAsFile() && file.getSize() == 0))
        return false;

    options.doNotSave = true;
    return ! juce::PropertiesFile (file, options).isValidFile();
}

// The nearest folder that exists decides, since the save creates the rest. Root passes unless the
// file system is read-only.
bool canWriteInto (juce::File folder)
{
    while (! folder.exists() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    return folder.isDirectory() && ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

// Returns 0 or the error. Never replaces what is already there: renameat2 refuses to, and where
// that is missing (NFS, other systems) the name is checked first.
int moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL)
        return errno;
   #endif

    if (to.exists())
        return EEXIST;

    return ::rename (source, target) == 0 ? 0 : errno;
}

// "Talvo.settings.unreadable-20261230-2210", then "...-2210-2" and on for more in the same minute.
juce::String asideName (const juce::File& file, juce::Time now, int attempt)
{
    const auto name = file.getFileName() + ".unreadable-" + now.formatted ("%Y%m%d-%H%M");
    return attempt == 1 ? name : name + "-" + juce::String (attempt);
}

struct MoveResult
{
    juce::File movedTo;
    int error = 0;
};

MoveResult moveAside (const juce::File& file, juce::Time now)
{
    MoveResult result;

    for (int attempt = 1; attempt <= maxAsideNamesPerMinute; ++attempt)
    {
        const auto target = file.getSiblingFile (asideName (file, now, attempt));
        result.error = moveWithoutReplacing (file, target);

        if (result.error == 0)
            result.movedTo = target;

        if (result.error != EEXIST)
            break;
    }

    return result;
}
} // namespace

SettingsFileCheck SettingsFileCheck::run (const juce::PropertiesFile::Options& options, juce::Time now)
{
    SettingsFileCheck check;
    const auto file = options.getDefaultFile();
    const auto prefix = options.applicationName + ": ";

    if (isBroken (file, options))
    {
        const auto moved = moveAside (file, now);
        const auto found = prefix + "the settings file " + file.getFullPathName() + " could not be read as settings; ";
        check.movedTo = moved.movedTo;
        check.savingAllowed = moved.error == 0;

        if (moved.error == 0)
            check.warnings.add (found + "it was moved to " + moved.movedTo.getFullPathName()
                                + ", and the program starts with empty settings");
        else
            check.warnings.add (found + "it could not be moved aside (" + juce::String (std::strerror (moved.error))
                                + "), so it is left as it is and nothing will be saved");

        return check;
    }

    const auto folder = file.getParentDirectory();

    if (! canWriteInto (folder))
    {
        check.savingAllowed = false;
        check.warnings.add (prefix + "the settings folder " + folder.getFullPathName()
                            + " cannot be written; changes will not be kept");
    }

    return check;
}
