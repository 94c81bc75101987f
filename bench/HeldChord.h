#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Eight voices sounding: a chord held from the first block on, as the editor benchmarks play it.
namespace heldChord
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int notes[] { 36, 43, 48, 52, 55, 60, 64, 67 };

inline juce::MidiBuffer noteOns()
{
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    return midi;
}

// Plays the chord through a prepared processor in real time, one block per block's worth of time,
// as an audio device would ask for it.
class Player : public juce::Thread
{
public:
    explicit Player (juce::AudioProcessor& p) : juce::Thread ("held chord"), processor (p) { startThread(); }
    ~Player() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        auto midi = noteOns();
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            processor.processBlock (block, midi);
            midi.clear();
            next += 1000.0 * blockSize / rate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

private:
    juce::AudioProcessor& processor;
};
} // namespace heldChord
