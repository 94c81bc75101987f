#include "StandaloneTestSupport.h"

#include "standalone/UserInstanceLock.h"

#include <gtest/gtest.h>

TEST (UserInstanceLock, LivesInXdgRuntimeDirOrElseInTheSettingsFolder)
{
    const TemporaryHome home;
    const auto settingsFolder = home.folder.getChildFile ("config/Talvo");
    const auto runtimeDir = home.folder.getChildFile ("run");

    const struct
    {
        const char* name;
        std::optional<juce::String> runtimeDir;
        juce::File expected;
    } rows[] {
        { "XDG_RUNTIME_DIR set", runtimeDir.getFullPathName(), runtimeDir.getChildFile ("Talvo.lock") },
        { "XDG_RUNTIME_DIR unset", std::nullopt, settingsFolder.getChildFile ("Talvo.lock") },
        { "XDG_RUNTIME_DIR empty", juce::String(), settingsFolder.getChildFile ("Talvo.lock") },
        { "XDG_RUNTIME_DIR relative, which is invalid", juce::String ("run"), settingsFolder.getChildFile ("Talvo.lock") },
    };

    for (const auto& row : rows)
    {
        const ScopedEnvironmentVariable variable ("XDG_RUNTIME_DIR", row.runtimeDir);
        EXPECT_EQ (UserInstanceLock::fileFor ("Talvo", settingsFolder).getFullPathName(), row.expected.getFullPathName())
            << row.name;
    }
}

// flock counts each opening of the file as a holder of its own, so one process shows the rule.
TEST (UserInstanceLock, OneHolderAtATimeAndFreeAgainOnceItIsGone)
{
    const TemporaryHome home;
    const auto file = home.folder.getChildFile ("not/yet/there/Talvo.lock");

    auto first = std::make_unique<UserInstanceLock> (file);
    EXPECT_FALSE (first->isHeldElsewhere());
    EXPECT_TRUE (file.existsAsFile()) << "the folder and the file are made when missing";

    auto second = std::make_unique<UserInstanceLock> (file);
    EXPECT_TRUE (second->isHeldElsewhere());

    first.reset();
    EXPECT_TRUE (file.existsAsFile()) << "the file stays; only the lock goes";
    EXPECT_FALSE (UserInstanceLock (file).isHeldElsewhere()) << "a refused start took nothing";
    EXPECT_FALSE (UserInstanceLock (home.folder.getChildFile ("other/Talvo.lock")).isHeldElsewhere())
        << "another file is another user's lock";
}

TEST (UserInstanceLock, AFileThatCannotBeOpenedDoesNotStopTheProgram)
{
    const TemporaryHome home;
    const auto inTheWay = home.folder.getChildFile ("a-file");
    ASSERT_TRUE (inTheWay.replaceWithText ("in the way"));

    EXPECT_FALSE (UserInstanceLock (inTheWay.getChildFile ("Talvo.lock")).isHeldElsewhere());
}
