#include "HostedTalvo.h"
#include "NotePlayer.h"
#include "ParameterRule.h"

#include <thread>

namespace
{
struct InstanceSetup
{
    double sampleRate;
    int blockSize;
};

// Two pairs: the instances of a pair are set up alike and must render alike.
const InstanceSetup setups[] { { 44100.0, 256 }, { 48000.0, 512 }, { 44100.0, 256 }, { 48000.0, 512 } };
constexpr int numInstances = 4;

struct Order
{
    const char* name;
    int creation[numInstances];
    int destruction[numInstances];
};

const Order orders[] {
    { "first made, first gone", { 0, 1, 2, 3 }, { 0, 1, 2, 3 } },
    { "last made, first gone", { 0, 1, 2, 3 }, { 3, 2, 1, 0 } },
    { "interleaved", { 2, 0, 3, 1 }, { 1, 3, 0, 2 } },
};

// Leaves only the hull sine and no reverb: with that, an instance's output depends only on its
// notes, its rate and its block size.
void makeDeterministic (juce::AudioProcessor& plugin)
{
    for (auto* id : { "levA", "levB", "noise", "flutter", "song", "bloom", "sub", "reverb" })
        talvoParameter (plugin, tableIndex (id)).setValueNotifyingHost (0.0f);
}

// One instance and the thread that plays it.
struct RunningInstance
{
    ~RunningInstance() { finish(); }

    void start (const InstanceSetup& setup)
    {
        plugin = createHostedTalvo (setup.sampleRate, setup.blockSize);
        if (plugin == nullptr)
            return;
        makeDeterministic (*plugin);
        plugin->prepareToPlay (setup.sampleRate, setup.blockSize);

        thread = std::thread ([this, setup]
                              {
                                  NotePlayer player (*plugin, setup.blockSize);
                                  player.recording = &output;
                                  // The reverb's wet gain has ramped to 0 before the first note.
                                  const auto start = (juce::int64) (0.1 * setup.sampleRate);
                                  player.schedule (makePhrase (setup.sampleRate, start));
                                  check = player.render (start + phraseLength (setup.sampleRate));
                              });
    }

    void finish()
    {
        if (thread.joinable())
            thread.join();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::thread thread;
    std::vector<float> output;
    OutputCheck check;
};
} // namespace

TEST (HostedInstances, RunSideBySideOnTheirOwnThreadsInAnyOrder)
{
    for (const auto& order : orders)
    {
        RunningInstance instances[numInstances];

        // Each instance plays before the next is made, and goes while the others still play.
        for (int index : order.creation)
        {
            instances[index].start (setups[index]);
            ASSERT_NE (instances[index].plugin, nullptr) << order.name << ", instance " << index;
        }

        for (int index : order.destruction)
            instances[index].finish();

        for (int index = 0; index < numInstances; ++index)
        {
            EXPECT_EQ (instances[index].check.firstBadSample, "") << order.name << ", instance " << index;
            EXPECT_GT (instances[index].check.peak, 0.01f) << order.name << ", instance " << index;
        }

        for (int index : { 0, 1 })
            EXPECT_TRUE (instances[index].output == instances[index + 2].output)
                << order.name << ": instances " << index << " and " << index + 2 << " set up alike rendered differently";
    }
}
