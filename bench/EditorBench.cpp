#include "HeldChord.h"

#include "editor/TalvoAudioProcessorEditor.h"
#include "tests/editor/RepaintCounter.h"

#include <benchmark/benchmark.h>

#include <ctime>

// The editor's share of the message thread: a full paint of the window with the software
// renderer, and the 33 ms poll with the repaints it asks for, while eight voices play.
namespace
{
using heldChord::blockSize;
using heldChord::rate;
constexpr double pollsPerSecond = 30.0;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct PlayingEditor
{
    PlayingEditor()
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        auto midi = heldChord::noteOns();
        for (int i = 0; i < 20; ++i)
        {
            processor.processBlock (block, midi);
            midi.clear();
        }

        editor.reset (dynamic_cast<TalvoAudioProcessorEditor*> (processor.createEditor()));
        for (int i = 0; i < 10; ++i)
            editor->timerCallback();
    }

    TalvoAudioProcessor processor;
    std::unique_ptr<TalvoAudioProcessorEditor> editor;
};
} // namespace

static void editorFullPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    PlayingEditor playing;
    juce::Image image (juce::Image::ARGB, 1140, 661, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        playing.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 300));
    }
}
BENCHMARK (editorFullPaint)->Unit (benchmark::kMillisecond);

static void editorPollWhilePlaying (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    PlayingEditor playing;
    auto& editor = *playing.editor;

    struct Watched { juce::Component* component; RepaintCounter* counter; int seen; juce::Image image; };
    std::vector<Watched> watched;
    for (juce::Component* child : { (juce::Component*) &editor.activityBar, (juce::Component*) &editor.outMeter,
                                    (juce::Component*) &editor.voicesReadout, (juce::Component*) &editor.waveField })
        watched.push_back ({ child, &countRepaints (*child), 0,
                             juce::Image (juce::Image::ARGB, child->getWidth(), child->getHeight(), true, juce::SoftwareImageType()) });

    heldChord::Player player (playing.processor);
    int repaints = 0;
    const double cpuStart = threadCpuSeconds();

    for (auto _ : state)
    {
        editor.timerCallback();

        for (auto& w : watched)
        {
            if (w.counter->count == w.seen)
                continue;

            w.seen = w.counter->count;
            juce::Graphics g (w.image);
            w.component->paintEntireComponent (g, true);
            ++repaints;
        }

        // About one audio block between polls, so each poll meets new output.
        state.PauseTiming();
        juce::Thread::sleep (11);
        state.ResumeTiming();
    }

    const double cpuPerPoll = (threadCpuSeconds() - cpuStart) / (double) state.iterations();
    state.counters["repaints_per_poll"] = (double) repaints / (double) state.iterations();
    state.counters["core_%_at_30_polls"] = 100.0 * cpuPerPoll * pollsPerSecond;
}
BENCHMARK (editorPollWhilePlaying)->Unit (benchmark::kMillisecond)->Iterations (100);

// Each child that the poll repaints, painted alone: where a poll's time goes.
static void editorReadoutPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    PlayingEditor playing;
    auto& editor = *playing.editor;

    const std::pair<juce::Component*, const char*> children[] { { &editor.activityBar, "activity bar" },
                                                                 { &editor.outMeter, "out meter" },
                                                                 { &editor.voicesReadout, "voices read-out" },
                                                                 { &editor.waveField, "wave field" } };
    const auto [child, name] = children[state.range (0)];
    juce::Image image (juce::Image::ARGB, child->getWidth(), child->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        child->paintEntireComponent (g, true);
    }

    state.SetLabel (name);
}
BENCHMARK (editorReadoutPaint)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
