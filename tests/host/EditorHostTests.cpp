#include "HostedTalvo.h"
#include "AudioThread.h"
#include "HostWindow.h"

// The plug-in's own window as a host shows it: opened and closed again and again on a virtual
// display while the audio thread plays. Run through tests/run-with-display.sh.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
} // namespace

struct HostedEditorTest : public HostedTalvoTest
{
    void SetUp() override
    {
        ASSERT_NE (x.display, nullptr) << "no display: run under tests/run-with-display.sh";
        plugin = createHostedTalvo (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    // The number of windows once it has stood still for a while (at most a few seconds).
    int settledWindowCount()
    {
        int count = x.countWindows();
        for (int still = 0, waited = 0; still < 300 && waited < 3000; waited += 50)
        {
            pumpMessages (50);
            const int now = x.countWindows();
            still = now == count ? still + 50 : 0;
            count = now;
        }
        return count;
    }

    XDisplay x;
};

TEST_F (HostedEditorTest, OpensAndClosesWhileAudioPlays)
{
    ASSERT_TRUE (plugin->hasEditor());
    AudioThread audio (*plugin, sampleRate, blockSize);
    int windowsAfterFirstClose = -1;

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        EXPECT_EQ (editor->getWidth(), 1140);
        EXPECT_EQ (editor->getHeight(), 661);

        {
            HostWindow window (*editor);

            // The plug-in's own drawing, seen on the screen inside the host's window.
            const juce::Colour sidebar (0xff867d95), paper (0xfff2f0ec);
            EXPECT_TRUE (pumpHostUntil ([&] { return x.pixelAt ({ 3, 400 }) == sidebar; }, 10000)) << "sidebar, round " << round;
            EXPECT_EQ (x.pixelAt ({ 1130, 655 }), paper) << "paper, round " << round;
            pumpMessages (200);

            window.removeChildComponent (editor.get());
        }

        editor.reset();
        pumpMessages (200);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr) << "round " << round;

        // Windows go away asynchronously; a leak shows as a count that grows from round to round.
        const int windows = settledWindowCount();
        if (round == 0)
            windowsAfterFirstClose = windows;
        else
            EXPECT_LE (windows, windowsAfterFirstClose) << "windows left behind after round " << round;
    }

    audio.stop();
    EXPECT_TRUE (audio.firstBadSample.isEmpty()) << audio.firstBadSample;
}
