#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A MIDI message at an absolute sample position of a render.
struct NoteEvent
{
    juce::int64 position;
    juce::MidiMessage message;
};

// Overlapping notes and chords, more than eight at a time, a note shorter than any block and a
// retrigger, all at sample positions that fall inside blocks of every size; every note ends.
std::vector<NoteEvent> makePhrase (double sampleRate, juce::int64 start = 0);
juce::int64 phraseLength (double sampleRate);

// What a host checks in rendered audio.
struct OutputCheck
{
    juce::String firstBadSample; // a NaN, infinity or subnormal, with its position
    float peak = 0.0f;

    void scan (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position);
};

// Plays scheduled events through a processor block by block, as a host's audio thread does.
// A block can be handed over in smaller pieces, each preceded by beforePiece.
class NotePlayer
{
public:
    NotePlayer (juce::AudioProcessor& processor, int blockSize);

    void setBlockSize (int newBlockSize);
    void schedule (const std::vector<NoteEvent>& events);
    void clearSchedule();

    OutputCheck render (juce::int64 numSamples);

    // Renders until the output has stayed below silenceLevel for silentSpan samples and returns
    // how many samples that took, or -1 when it was still sounding after maxSamples.
    juce::int64 renderUntilSilent (juce::int64 maxSamples, juce::int64 silentSpan, OutputCheck& check);

    juce::int64 getPosition() const noexcept { return position; }

    static constexpr float silenceLevel = 1.0e-5f;

    int pieceSize = 0; // 0: whole blocks
    std::function<void (juce::int64 piecePosition)> beforePiece;
    std::vector<float>* recording = nullptr; // left channel, when set

private:
    int renderBlock (int numSamples, OutputCheck& check);
    void processPiece (int offset, int numSamples);
    void collectEvents (juce::MidiBuffer& midi, juce::int64 start, int numSamples);

    juce::AudioProcessor& processor;
    int blockSize;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer blockMidi, pieceMidi;
    std::vector<NoteEvent> pending;
    size_t nextEvent = 0;
    juce::int64 position = 0;
};
