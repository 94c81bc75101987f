#include "HostedTalvo.h"
#include "AudioThread.h"
#include "NotePlayer.h"

#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

struct HostedThreadsTest : public HostedTalvoTest
{
    void SetUp() override
    {
        HostedTalvoTest::SetUp();
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        // The AudioThread is a local of the test body, so it has been joined by the time this
        // runs.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Waits on the message thread, so that a thread asking for its lock is let in.
    void pumpUntil (const std::function<bool()>& done)
    {
        while (! done())
            pumpMessages (2);
    }
};
} // namespace

TEST_F (HostedThreadsTest, ParametersChangeOnThreeThreadsWhileAudioRuns)
{
    AudioThread audio (*plugin, sampleRate, blockSize);
    std::atomic<bool> stopHost { false };
    std::thread hostThread ([&]
                            {
                                juce::Random random (11);
                                while (! stopHost.load())
                                    talvoParameter (*plugin, random.nextInt (numTalvoParameters)).setValue (random.nextFloat());
                            });

    juce::Random random (12);
    for (int change = 0; change < 600 || audio.phrases.load() == 0; ++change)
    {
        auto& parameter = talvoParameter (*plugin, random.nextInt (numTalvoParameters));
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (random.nextFloat());
        parameter.endChangeGesture();
        if (change % 10 == 0)
            pumpMessages (1);
    }

    stopHost = true;
    hostThread.join();
    audio.stop();
    EXPECT_EQ (audio.firstBadSample, "");

    // Once the writers are done, the last values set are the ones that the processor keeps.
    pumpMessages (100);
    const auto finalValues = randomTalvoValues (random);
    writeTalvoValues (*plugin, finalValues);
    auto second = createHostedTalvo (sampleRate, blockSize);
    ASSERT_NE (second, nullptr);
    restoreHostState (*second, saveHostState (*plugin));
    expectTalvoValues (readTalvoValues (*second), finalValues, "saved after the threads stopped");
}

TEST_F (HostedThreadsTest, StatesLoadFromAnotherThreadWhileAudioRuns)
{
    juce::Random random (13);
    std::vector<std::vector<float>> values;
    std::vector<juce::MemoryBlock> states;
    for (int k = 0; k < 40; ++k)
    {
        values.push_back (randomTalvoValues (random));
        writeTalvoValues (*plugin, values.back());
        states.push_back (saveHostState (*plugin));
    }

    AudioThread audio (*plugin, sampleRate, blockSize);
    std::atomic<bool> loaded { false };
    std::thread loader ([&]
                        {
                            // Whole passes, so that the last state loaded is always the last one made.
                            do
                            {
                                for (const auto& state : states)
                                    restoreHostState (*plugin, state);
                            } while (audio.phrases.load() == 0);
                            loaded = true;
                        });

    pumpUntil ([&] { return loaded.load(); });
    loader.join();
    audio.stop();
    EXPECT_EQ (audio.firstBadSample, "");

    expectTalvoValues (readTalvoValues (*plugin), values.back(), "the last state loaded");
}
