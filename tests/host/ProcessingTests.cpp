#include "HostedTalvo.h"
#include "NotePlayer.h"
#include "ParameterRule.h"

namespace
{
const double sampleRates[] { 44100.0, 48000.0, 96000.0 };
const int blockSizes[] { 64, 128, 256, 512, 1024 };

// A note at the defaults peaks far above this; a broken chain stays far below it.
constexpr float audibleLevel = 0.01f;
// A blow-up shows as orders of magnitude, not as a few decibels over full scale.
constexpr float boundedLevel = 4.0f;

juce::int64 seconds (double sampleRate, double duration)
{
    return (juce::int64) (duration * sampleRate);
}

void expectSilenceAfterTail (NotePlayer& player, double sampleRate, double maxSeconds)
{
    OutputCheck tail;
    const auto silentAfter = player.renderUntilSilent (seconds (sampleRate, maxSeconds), seconds (sampleRate, 0.25), tail);
    EXPECT_EQ (tail.firstBadSample, "");
    EXPECT_GE (silentAfter, 0) << "still sounding " << maxSeconds << " s after the last note ended; tail peak "
                               << tail.peak;
}

// Long enough for the release (1.1 s at the defaults) to end and the 5 s reverb tail after it.
constexpr double longestTailSeconds = 15.0;

// Minimum release and no reverb: the tail is a few hundred milliseconds.
void shortenTail (juce::AudioProcessor& plugin)
{
    for (auto* id : { "r", "reverb" })
        talvoParameter (plugin, tableIndex (id)).setValueNotifyingHost (0.0f);
}

struct HostedProcessing : public ::testing::TestWithParam<std::tuple<double, int>>
{
    void SetUp() override
    {
        plugin = createHostedTalvo (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    const double sampleRate = std::get<0> (GetParam());
    const int blockSize = std::get<1> (GetParam());
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

std::string nameRateAndBlock (const ::testing::TestParamInfo<HostedProcessing::ParamType>& info)
{
    return "rate" + std::to_string ((int) std::get<0> (info.param)) + "_block" + std::to_string (std::get<1> (info.param));
}

template <typename Value, size_t size>
size_t indexIn (const Value (&values)[size], Value value)
{
    return (size_t) std::distance (std::begin (values), std::find (std::begin (values), std::end (values), value));
}

// Another rate and another block size for every starting point.
std::tuple<double, int> nextPreparation (double sampleRate, int blockSize)
{
    return { sampleRates[(indexIn (sampleRates, sampleRate) + 1) % 3], blockSizes[(indexIn (blockSizes, blockSize) + 2) % 5] };
}
} // namespace

TEST_P (HostedProcessing, PlaysNotesAcrossBlocksAndFallsSilentAfterTheTail)
{
    NotePlayer player (*plugin, blockSize);
    player.schedule (makePhrase (sampleRate));

    const auto notes = player.render (phraseLength (sampleRate));
    EXPECT_EQ (notes.firstBadSample, "");
    EXPECT_GT (notes.peak, audibleLevel);
    EXPECT_LT (notes.peak, boundedLevel);

    expectSilenceAfterTail (player, sampleRate, longestTailSeconds);
}

TEST_P (HostedProcessing, PreparedAgainWhileNotesSoundPlaysOnAndHoldsNothing)
{
    shortenTail (*plugin);
    NotePlayer player (*plugin, blockSize);
    player.schedule (makePhrase (sampleRate));
    EXPECT_EQ (player.render (phraseLength (sampleRate) / 2).firstBadSample, "");

    // The held notes never get their note-offs: the new rate must have stopped them.
    const auto [newRate, newBlock] = nextPreparation (sampleRate, blockSize);
    player.clearSchedule();
    plugin->prepareToPlay (newRate, newBlock);
    player.setBlockSize (newBlock);

    player.schedule (makePhrase (newRate, player.getPosition()));
    const auto notes = player.render (phraseLength (newRate));
    EXPECT_EQ (notes.firstBadSample, "");
    EXPECT_GT (notes.peak, audibleLevel) << "no sound after preparing at " << newRate << " Hz, " << newBlock;

    expectSilenceAfterTail (player, newRate, 3.0);
}

TEST_P (HostedProcessing, AutomationInEvery32SamplesStaysFiniteAndBounded)
{
    juce::Random random (0x5eed + blockSize);
    int pieces = 0;

    NotePlayer player (*plugin, blockSize);
    player.pieceSize = 32;
    player.beforePiece = [&] (juce::int64)
    {
        // Every eighth piece moves all 31 at once, some of them to the ends of their ranges.
        if (++pieces % 8 == 0)
        {
            for (int i = 0; i < numTalvoParameters; ++i)
                talvoParameter (*plugin, i).setValue (random.nextBool() ? random.nextFloat() : (float) random.nextInt (2));
            return;
        }

        for (int change = 0; change < 4; ++change)
            talvoParameter (*plugin, random.nextInt (numTalvoParameters)).setValue (random.nextFloat());
    };

    player.schedule (makePhrase (sampleRate));
    const auto check = player.render (phraseLength (sampleRate));
    EXPECT_EQ (check.firstBadSample, "");
    EXPECT_LT (check.peak, boundedLevel);
    EXPECT_GT (pieces, 1000);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HostedProcessing,
                          ::testing::Combine (::testing::ValuesIn (sampleRates), ::testing::ValuesIn (blockSizes)),
                          nameRateAndBlock);

TEST_F (HostedTalvoTest, PreparedAgainAtTheSameRateKeepsNotesUntilReleased)
{
    plugin->prepareToPlay (48000.0, 256);
    shortenTail (*plugin);

    NotePlayer player (*plugin, 256);
    player.schedule (makePhrase (48000.0));
    player.render (phraseLength (48000.0) / 2);

    plugin->prepareToPlay (48000.0, 1024);
    player.setBlockSize (1024);

    // No note starts in the next 0.1 s: what sounds there was held through the preparation.
    const auto held = player.render (seconds (48000.0, 0.1));
    EXPECT_GT (held.peak, audibleLevel) << "the notes held through the preparation fell silent";

    const auto rest = player.render (phraseLength (48000.0) - player.getPosition());
    EXPECT_EQ (rest.firstBadSample, "");
    expectSilenceAfterTail (player, 48000.0, 3.0);
}
