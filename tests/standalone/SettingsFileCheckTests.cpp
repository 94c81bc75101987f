#include "StandaloneTestSupport.h"

#include "standalone/SettingsFileCheck.h"
#include "standalone/TalvoStandaloneApp.h"

#include <gtest/gtest.h>

namespace
{
// 30 December 2026, 22:10 local time.
const juce::Time checkTime (2026, 11, 30, 22, 10);
constexpr const char* asideName = "Talvo.settings.unreadable-20261230-2210";

// What is at a path, byte for byte: a file's bytes, or a folder's file names and bytes.
juce::String contentOf (const juce::File& place)
{
    if (! place.isDirectory())
    {
        juce::MemoryBlock bytes;
        return place.loadFileAsData (bytes) ? bytes.toBase64Encoding() : juce::String ("<unreadable>");
    }

    juce::String content;

    for (const auto& child : place.findChildFiles (juce::File::findFiles, false, "*"))
        content << child.getFileName() << "=" << contentOf (child) << ";";

    return content;
}

// Straight into the file: a temporary file beside it would need a longer name than some rows allow.
void writeBytes (const juce::File& file, const juce::String& bytes)
{
    file.deleteFile();
    ASSERT_TRUE (file.create());
    ASSERT_TRUE (file.appendData (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8()));
}

juce::String settingsXml (const juce::File& scratch)
{
    juce::PropertiesFile settings (scratch, TalvoStandaloneApp::getSettingsOptions());
    settings.setValue ("windowX", 40);
    settings.setValue ("filterState", juce::String::repeatedString ("VkMyIQ", 40));
    settings.save();
    return scratch.loadFileAsString();
}

class SettingsFileCheckFixture : public ::testing::Test
{
protected:
    SettingsFileCheck runCheck() const { return SettingsFileCheck::run (options, checkTime); }

    juce::StringArray namesInSettingsFolder() const
    {
        juce::StringArray names;

        for (const auto& child : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (child.getFileName());

        names.sort (false);
        return names;
    }

    TemporaryHome home;
    ScopedEnvironmentVariable configHome { "XDG_CONFIG_HOME", home.folder.getChildFile ("xdg").getFullPathName() };
    juce::PropertiesFile::Options options { TalvoStandaloneApp::getSettingsOptions() };
    juce::File file { options.getDefaultFile() };
    juce::String validXml { settingsXml (home.folder.getChildFile ("scratch.settings")) };
};
} // namespace

TEST_F (SettingsFileCheckFixture, AFileThatDoesNotLoadAsSettingsIsMovedAsideByteForByte)
{
    const struct
    {
        const char* name;
        std::function<void()> make;
    } rows[] {
        { "garbage", [&] { writeBytes (file, "not settings at all \x01\x02 \xc3\xa9"); } },
        { "truncated settings XML", [&] { writeBytes (file, validXml.substring (0, validXml.length() / 2)); } },
        { "well-formed XML with another root",
          [&] { writeBytes (file, "<?xml version=\"1.0\"?>\n<SETTINGS><VALUE name=\"windowX\" val=\"40\"/></SETTINGS>\n"); } },
        { "a folder in the file's place",
          [&] { ASSERT_TRUE (file.createDirectory()); writeBytes (file.getChildFile ("inside.txt"), "kept"); } },
    };

    for (const auto& row : rows)
    {
        file.getParentDirectory().deleteRecursively();
        row.make();
        const auto before = contentOf (file);
        const auto check = runCheck();
        const auto aside = file.getSiblingFile (asideName);

        EXPECT_EQ (check.movedTo.getFullPathName(), aside.getFullPathName()) << row.name;
        EXPECT_EQ (contentOf (aside), before) << row.name;
        EXPECT_FALSE (file.exists()) << row.name << ": the program starts as on a first start";
        EXPECT_TRUE (check.savingAllowed) << row.name;
        ASSERT_EQ (check.warnings.size(), 1) << row.name;
        EXPECT_TRUE (check.warnings[0].contains (file.getFullPathName() + " ")) << check.warnings[0];
        EXPECT_TRUE (check.warnings[0].contains (aside.getFullPathName())) << check.warnings[0];
    }
}

TEST_F (SettingsFileCheckFixture, SettingsAndEmptyOrMissingFilesAreLeftAlone)
{
    const struct
    {
        const char* name;
        std::function<void()> make;
    } rows[] {
        { "no file", [] {} },
        { "an empty file, which counts as no settings", [&] { writeBytes (file, ""); } },
        { "the framework's settings XML", [&] { writeBytes (file, validXml); } },
        { "the framework's binary settings",
          [&] {
              auto binary = options;
              binary.storageFormat = juce::PropertiesFile::storeAsBinary;
              juce::PropertiesFile settings (file, binary);
              settings.setValue ("windowX", 40);
              ASSERT_TRUE (settings.save());
          } },
    };

    for (const auto& row : rows)
    {
        file.getParentDirectory().deleteRecursively();
        row.make();
        const auto namesBefore = namesInSettingsFolder();
        const auto before = contentOf (file);
        const auto check = runCheck();

        EXPECT_EQ (check.movedTo, juce::File()) << row.name;
        EXPECT_TRUE (check.savingAllowed) << row.name;
        EXPECT_TRUE (check.warnings.isEmpty()) << row.name << ": " << check.warnings.joinIntoString ("|");
        EXPECT_EQ (namesInSettingsFolder(), namesBefore) << row.name;
        EXPECT_EQ (contentOf (file), before) << row.name;
    }
}

TEST_F (SettingsFileCheckFixture, AnEarlierCopyIsNeverWrittenOver)
{
    writeBytes (file, "first broken file");
    ASSERT_EQ (runCheck().movedTo, file.getSiblingFile (asideName));

    writeBytes (file, "second broken file");
    const auto check = runCheck();

    EXPECT_EQ (check.movedTo, file.getSiblingFile (juce::String (asideName) + "-2"));
    EXPECT_EQ (check.movedTo.loadFileAsString(), "second broken file");
    EXPECT_EQ (file.getSiblingFile (asideName).loadFileAsString(), "first broken file");
}

// Root, as the tests run, may write anywhere but on a read-only file system; these places fail for
// everyone. Other users' permissions are tried on the running program.
TEST_F (SettingsFileCheckFixture, WhereNothingCanBeKeptSavingIsOffAndTheUserIsTold)
{
    // A name beside the file longer than the file system allows stands for a file that cannot be moved.
    auto longName = options;
    longName.applicationName = juce::String::repeatedString ("x", 240);
    const auto unmovable = longName.getDefaultFile();
    writeBytes (unmovable, "broken, and it must stay");

    const auto kept = SettingsFileCheck::run (longName, checkTime);
    EXPECT_FALSE (kept.savingAllowed);
    EXPECT_EQ (kept.movedTo, juce::File());
    EXPECT_EQ (unmovable.loadFileAsString(), "broken, and it must stay");
    ASSERT_EQ (kept.warnings.size(), 1);
    EXPECT_TRUE (kept.warnings[0].contains (unmovable.getFullPathName())) << kept.warnings[0];
    EXPECT_TRUE (kept.warnings[0].contains ("nothing will be saved")) << kept.warnings[0];

    // A file where the settings folder would have to be made.
    home.folder.getChildFile ("xdg").deleteRecursively();
    writeBytes (home.folder.getChildFile ("xdg"), "in the way");
    const auto blocked = runCheck();
    EXPECT_FALSE (blocked.savingAllowed);
    ASSERT_EQ (blocked.warnings.size(), 1);
    EXPECT_TRUE (blocked.warnings[0].contains (file.getParentDirectory().getFullPathName() + " cannot be written"))
        << blocked.warnings[0];
    EXPECT_TRUE (blocked.warnings[0].contains ("changes will not be kept")) << blocked.warnings[0];
}
