#include "HostedTalvo.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
// The plug-in's unit information, asked of its component as a host's program scan asks it.
struct UnitInfoOf : public juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        if (auto* component = client.getIComponentPtr())
            component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&unitInfo));
    }

    ~UnitInfoOf() override
    {
        if (unitInfo != nullptr)
            unitInfo->release();
    }

    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
};

juce::String toText (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

TEST_F (HostedTalvoTest, ItsOneProgramHasAName)
{
    UnitInfoOf units;
    plugin->getExtensions (units);
    ASSERT_NE (units.unitInfo, nullptr) << "the component offers no unit information";
    auto& unitInfo = *units.unitInfo;

    ASSERT_EQ (unitInfo.getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo.getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (toText (list.name), "Factory Presets");
    ASSERT_EQ (list.programCount, 1);

    // The root unit points at the list, so hosts offer it with the plug-in.
    Steinberg::Vst::UnitInfo root {};
    ASSERT_EQ (unitInfo.getUnitInfo (0, root), Steinberg::kResultTrue);
    EXPECT_EQ (root.programListId, list.id);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (unitInfo.getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (toText (name), "Default") << "a host shows a blank program and a validator fails it";
}
