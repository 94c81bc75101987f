#include "HostedTalvo.h"
#include "ParameterRule.h"

#include "engine/FactoryPatches.h"

namespace
{
// A patch as a host would set it: "sub" cleared first, then every listed value, normalised.
std::vector<float> writeFactoryPatch (juce::AudioProcessor& plugin, const FactoryPatch& patch)
{
    talvoParameter (plugin, tableIndex ("sub")).setValueNotifyingHost (0.0f);

    std::vector<float> expected (numTalvoParameters, 0.0f);
    for (const auto& [id, value] : patch)
    {
        const auto index = tableIndex (id.toRawUTF8());
        expected[(size_t) index] = normalisedFromReal (paramSpecs()[(size_t) index], value);
        talvoParameter (plugin, index).setValueNotifyingHost (expected[(size_t) index]);
    }
    return expected;
}
} // namespace

TEST_F (HostedTalvoTest, EveryFactoryPatchSavedRestoresIntoANewInstance)
{
    juce::Random random (1309);

    for (size_t k = 0; k < factoryPatches().size(); ++k)
    {
        const auto context = factoryPatchNames()[k];

        // Start from another sound each time, so that a value the state leaves out would show.
        writeTalvoValues (*plugin, randomTalvoValues (random));
        const auto expected = writeFactoryPatch (*plugin, factoryPatches()[k]);
        expectTalvoValues (readTalvoValues (*plugin), expected, context + ", as set");
        const auto state = saveHostState (*plugin);

        auto second = createHostedTalvo (48000.0, 256);
        ASSERT_NE (second, nullptr);
        writeTalvoValues (*second, randomTalvoValues (random));
        restoreHostState (*second, state);

        expectTalvoValues (readTalvoValues (*second), expected, context + ", restored");
        EXPECT_TRUE (saveHostState (*second) == state) << context;
    }
}
