#include "editor/EditorColours.h"
#include "editor/PatchesPage.h"
#include "editor/TalvoLookAndFeel.h"

#include "engine/FactoryPatches.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr int pageWidth = 786;

// Distance in representable floats; the store's normalised round trip may move a value by one or two.
int ulpsBetween (float a, float b)
{
    const auto ordered = [] (float f)
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
    };
    return (int) std::abs ((std::int64_t) ordered (a) - (std::int64_t) ordered (b));
}

// Each parameter's own listeners: every value written and every gesture, in order.
struct ParameterWrites : private juce::AudioProcessorParameter::Listener
{
    explicit ParameterWrites (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterWrites() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { ids.push_back (paramSpecs()[(size_t) index].id); }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessor& processor;
    std::vector<juce::String> ids;
    int gestures = 0;
};

// The patch index of each button, in the page's order: category after category.
std::vector<int> patchOfEachButton()
{
    std::vector<int> patches;
    for (const auto& category : patchCategories)
        patches.insert (patches.end(), category.patchIndices.begin(), category.patchIndices.end());
    return patches;
}

void scramble (TalvoAudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

// A page as the editor shows it: on a parent that carries the editor's look-and-feel.
struct PatchesPageFixture : public ::testing::Test
{
    PatchesPageFixture()
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, pageWidth, 400);
        parent.addAndMakeVisible (page);
        page.setBounds (0, 0, pageWidth, 10);
    }

    ~PatchesPageFixture() override { parent.setLookAndFeel (nullptr); }

    TalvoAudioProcessor processor;
    TalvoLookAndFeel lookAndFeel;
    juce::Component parent;
    PatchesPage page { processor };
};
} // namespace

TEST_F (PatchesPageFixture, ShowsFourHeadingsAndNineteenButtonsInCategoryRows)
{
    struct Row { const char* heading; int y; std::vector<const char*> captions; };
    const Row rows[] {
        { "FULL", 6, { "RUVEDEV", "Full Body", "Bright Ph", "Classic", "Swell", "Strings" } },
        { "MELLOW", 92, { "Damped", "Calm", "Stones", "Sine" } },
        { "SHORT", 178, { "Clavi Shrt", "Short Pizz", "Radio FM", "Noizy", "Thin Bin" } },
        { "SWELL", 264, { "Flash", "Phaser", "Sharpy", "Thin Pha" } },
    };

    EXPECT_EQ (page.getHeight(), 356);
    ASSERT_EQ (page.labels.size(), 4);
    ASSERT_EQ (page.buttons.size(), 19);
    EXPECT_EQ (page.getNumChildComponents(), 23);

    int b = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto& row = rows[i];
        EXPECT_EQ (page.labels[i]->text, row.heading);
        EXPECT_FLOAT_EQ (page.labels[i]->tracking, 0.1f);
        EXPECT_EQ (page.labels[i]->getBounds(), juce::Rectangle<int> (6, row.y, 200, 22)) << row.heading;

        for (int column = 0; column < (int) row.captions.size(); ++column, ++b)
        {
            auto* button = page.buttons[b];
            EXPECT_EQ (button->getButtonText(), row.captions[(size_t) column]) << row.heading << " " << column;
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (6 + 128 * column, row.y + 30, 120, 34))
                << button->getButtonText();
            EXPECT_FALSE (button->getClickingTogglesState()) << button->getButtonText();
            EXPECT_TRUE (button->isVisible() && button->getParentComponent() == &page) << button->getButtonText();
        }
    }
}

TEST_F (PatchesPageFixture, SizesTheButtonsToSixPerRowUpTo120)
{
    struct Row { int width; int buttonWidth; };
    const Row rows[] { { 1200, 120 }, { 786, 120 }, { 772, 120 }, { 771, 119 }, { 700, 108 }, { 58, 1 }, { 57, 0 }, { 30, 0 } };

    for (const auto& row : rows)
    {
        page.setBounds (0, 0, row.width, 10);
        const auto computed = (row.width - 52) / 6;
        EXPECT_EQ (page.getHeight(), 356) << "width " << row.width;
        EXPECT_EQ (page.buttons[0]->getWidth(), row.buttonWidth) << "width " << row.width;
        EXPECT_EQ (page.buttons[1]->getX(), 6 + juce::jmin (computed, 120) + 8) << "width " << row.width;
    }
}

TEST_F (PatchesPageFixture, EachButtonLoadsItsPatchIntoEveryParameter)
{
    juce::Random random (31);
    const auto buttonPatches = patchOfEachButton();
    ASSERT_EQ ((int) buttonPatches.size(), page.buttons.size());

    for (int b = 0; b < page.buttons.size(); ++b)
    {
        const auto& patch = factoryPatches()[(size_t) buttonPatches[(size_t) b]];
        const auto name = page.buttons[b]->getButtonText();

        // Whatever "sub" and the others were before, the patch replaces all 31.
        scramble (processor, random);
        page.buttons[b]->onClick();

        for (const auto& spec : paramSpecs())
        {
            const auto expected = patch.count (spec.id) != 0 ? patch.at (spec.id) : 0.0f;
            auto* parameter = processor.paramState.getParameter (spec.id);
            const auto stored = processor.paramState.getRawParameterValue (spec.id)->load();
            EXPECT_LE (ulpsBetween (stored, expected), 2) << name << " " << spec.id << ": " << stored << " for " << expected;
            EXPECT_EQ (parameter->getCurrentValueAsText(), formatParamValue (spec.format, expected)) << name << " " << spec.id;
        }
        EXPECT_EQ (processor.paramState.getRawParameterValue ("sub")->load(), 0.0f) << name;
    }
}

TEST_F (PatchesPageFixture, WritesSubFirstThenThePatchInKeyOrderWithoutGestures)
{
    struct Row { int patch; std::vector<juce::String> expected; };
    const std::vector<juce::String> keysWithoutSub {
        "a", "bit", "bloom", "d", "depth", "detB", "ensemble", "fA", "fD", "flutter", "glint", "hull", "levA", "levB",
        "noise", "out", "pwm", "r", "reverb", "ring", "s", "song", "surface", "touch", "track", "waveA", "waveB", "wide",
        "widthA", "widthB",
    };
    auto patchZero = keysWithoutSub;
    patchZero.insert (std::find (patchZero.begin(), patchZero.end(), juce::String ("surface")), "sub");

    std::vector<Row> rows { { 0, patchZero }, { 1, keysWithoutSub }, { 18, keysWithoutSub } };
    for (auto& row : rows)
        row.expected.insert (row.expected.begin(), "sub");

    for (const auto& row : rows)
    {
        ParameterWrites writes (processor);
        page.applyFactoryPatch (row.patch);
        EXPECT_EQ (writes.ids, row.expected) << factoryPatchNames()[(size_t) row.patch];
        EXPECT_EQ (writes.gestures, 0) << factoryPatchNames()[(size_t) row.patch];
    }
}

TEST_F (PatchesPageFixture, IgnoresAPatchIndexOutsideTheTable)
{
    juce::Random random (32);
    scramble (processor, random);
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    for (int index : { -1, 19, 1000, std::numeric_limits<int>::min() })
    {
        ParameterWrites writes (processor);
        page.applyFactoryPatch (index);
        EXPECT_TRUE (writes.ids.empty()) << index;
    }

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_TRUE (after == before);
}

TEST_F (PatchesPageFixture, ALoadedPatchSurvivesASaveAndRestoreIntoANewProcessor)
{
    for (size_t k = 0; k < factoryPatches().size(); ++k)
    {
        page.applyFactoryPatch ((int) k);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        TalvoAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < (int) paramSpecs().size(); ++i)
            EXPECT_NEAR (restored.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue(), 1.0e-6f)
                << factoryPatchNames()[k] << " " << paramSpecs()[(size_t) i].id;

        juce::MemoryBlock savedAgain;
        restored.getStateInformation (savedAgain);
        EXPECT_TRUE (savedAgain == saved) << factoryPatchNames()[k];
    }
}

TEST_F (PatchesPageFixture, DrawsEveryCaptionAndHeadingInsideItsBounds)
{
    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    const auto inked = [&image] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0; };
    const auto inkIn = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += inked (x, y) ? 1 : 0;
        return count;
    };

    for (auto* button : page.buttons)
    {
        const auto bounds = button->getBounds();
        const auto name = button->getButtonText();
        // The outline's top edge covers half of the button's first pixel row.
        const auto outline = image.getPixelAt (bounds.getCentreX(), bounds.getY());
        EXPECT_GT (outline.getAlpha(), 0) << name;
        EXPECT_EQ (outline.withAlpha ((juce::uint8) 255), EditorColours::rule) << name << " outline";

        // The caption sits inside the outline with room to spare on either side.
        const auto inside = bounds.reduced (2);
        EXPECT_GT (inkIn (inside), 30) << name;
        EXPECT_EQ (inkIn (inside.withWidth (4)), 0) << name << " reaches the left edge";
        EXPECT_EQ (inkIn (inside.withLeft (inside.getRight() - 4)), 0) << name << " reaches the right edge";
    }

    for (auto* label : page.labels)
    {
        const auto bounds = label->getBounds();
        EXPECT_GT (inkIn (bounds), 30) << label->text;
        EXPECT_EQ (inkIn (bounds.withLeft (bounds.getRight() - 20)), 0) << label->text << " runs to its right end";
        EXPECT_EQ (inkIn (bounds.withHeight (1)), 0) << label->text << " touches its top";
    }
}
