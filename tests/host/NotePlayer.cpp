/*
 * Feeds timed MIDI events through an audio processor and measures what comes out. Events sit in
 * one list sorted by absolute sample position, and a read index moves through it as blocks are
 * rendered. The running position only grows, even when the schedule is cleared, so new events must
 * be placed relative to it. Both render loops go through renderBlock, which hands the processor a
 * whole block or successive pieces of it, scans the result and then advances the position.
 */
#include "NotePlayer.h"

#include <cmath>

namespace
{
juce::int64 at (double sampleRate, double seconds, int extraSamples)
{
    // The cast drops any fraction: 0.01 s at 44100 Hz with 3 extra samples gives 441 + 3 = 444.
    return (juce::int64) (seconds * sampleRate) + extraSamples;
}

void addNote (std::vector<NoteEvent>& events, int channel, int note, float velocity, juce::int64 on, juce::int64 off)
{
    events.push_back ({ on, juce::MidiMessage::noteOn (channel, note, velocity) });
    events.push_back ({ off, juce::MidiMessage::noteOff (channel, note) });
}

void sortByPosition (std::vector<NoteEvent>& events, size_t from)
{
    // Events at the same position must keep the order they were added in, which a plain sort would
    // not promise. Entries before from have been played already and stay where they are, so the
    // read index remains valid.
    std::stable_sort (events.begin() + (std::ptrdiff_t) from, events.end(),
                      [] (const NoteEvent& a, const NoteEvent& b) { return a.position < b.position; });
}
} // namespace

std::vector<NoteEvent> makePhrase (double sampleRate, juce::int64 start)
{
    std::vector<NoteEvent> events;
    auto note = [&] (int channel, int number, float velocity, double on, int onExtra, double off, int offExtra)
    {
        addNote (events, channel, number, velocity, start + at (sampleRate, on, onExtra), start + at (sampleRate, off, offExtra));
    };

    for (int number : { 48, 55, 60, 64 })
        note (1, number, 0.7f, 0.01, 3, 0.9, 11);

    // Each note outlasts six of its successors, so with the chord more than eight sound at once.
    const int arpeggio[] { 67, 69, 71, 72, 74, 76, 79, 81 };
    // Between 0.52 s and 0.55 s the notes k = 0 to 6 overlap, which makes eleven with the four
    // chord notes.
    for (int k = 0; k < 8; ++k)
        note (k % 2 == 0 ? 1 : 16, arpeggio[k], 0.3f + 0.09f * (float) k, 0.1 + 0.07 * k, 17, 0.55 + 0.07 * k, 5);

    note (1, 84, 1.0f, 1.0, 1, 1.0, 21);
    // Released and struck again at the same sample.
    note (1, 60, 0.9f, 1.05, 7, 1.2, 7);
    // Added after the note-off that shares its position, so the stable sort keeps release before
    // strike; the other way round, the release would hit the new note.
    note (1, 60, 0.5f, 1.2, 7, 1.4, 3);

    sortByPosition (events, 0);
    return events;
}

juce::int64 phraseLength (double sampleRate)
{
    // The last note-off falls 3 samples after 1.4 s, so this leaves about 0.1 s after it.
    return at (sampleRate, 1.5, 0);
}

void OutputCheck::scan (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const auto* samples = block.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const bool bad = ! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL;
            if (bad && firstBadSample.isEmpty())
                firstBadSample = "channel " + juce::String (c) + " sample " + juce::String (position + i) + ": "
                                 + juce::String (x, 9);
            // A NaN or infinity stays out of the peak, which therefore remains a usable number
            // after a bad sample.
            if (std::isfinite (x))
                peak = juce::jmax (peak, std::abs (x));
        }
    }
}

NotePlayer::NotePlayer (juce::AudioProcessor& processorToPlay, int size)
    : processor (processorToPlay), blockSize (size), block (2, size)
{
    blockMidi.ensureSize (4096);
    pieceMidi.ensureSize (4096);
}

void NotePlayer::setBlockSize (int newBlockSize)
{
    blockSize = newBlockSize;
    block.setSize (2, newBlockSize);
}

void NotePlayer::schedule (const std::vector<NoteEvent>& events)
{
    pending.insert (pending.end(), events.begin(), events.end());
    sortByPosition (pending, nextEvent);
}

void NotePlayer::clearSchedule()
{
    // Note-offs still waiting are dropped too, so notes already sounding get no release from here.
    pending.clear();
    nextEvent = 0;
}

OutputCheck NotePlayer::render (juce::int64 numSamples)
{
    OutputCheck check;
    // The last block may be short: 66150 samples in blocks of 512 make 129 full blocks and one of
    // 102.
    for (juce::int64 done = 0; done < numSamples;)
        done += renderBlock ((int) juce::jmin ((juce::int64) blockSize, numSamples - done), check);
    return check;
}

juce::int64 NotePlayer::renderUntilSilent (juce::int64 maxSamples, juce::int64 silentSpan, OutputCheck& check)
{
    juce::int64 silentRun = 0;
    for (juce::int64 done = 0; done < maxSamples;)
    {
        // Silence is judged on each block's own peak, so every block gets a fresh check that is
        // merged into the caller's afterwards.
        OutputCheck blockCheck;
        const int n = renderBlock (blockSize, blockCheck);
        done += n;
        silentRun = blockCheck.peak < silenceLevel ? silentRun + n : 0;

        if (check.firstBadSample.isEmpty())
            check.firstBadSample = blockCheck.firstBadSample;
        check.peak = juce::jmax (check.peak, blockCheck.peak);

        // Counts whole blocks: with blocks of 512 a span of 11025 is reached after 22 of them,
        // 11264 samples. The result is where the silent run began.
        if (silentRun >= silentSpan)
            return done - silentRun;
    }
    return -1;
}

int NotePlayer::renderBlock (int numSamples, OutputCheck& check)
{
    block.setSize (2, numSamples, false, false, true);

    if (pieceSize <= 0)
    {
        collectEvents (blockMidi, position, numSamples);
        processor.processBlock (block, blockMidi);
    }
    else
    {
        for (int offset = 0; offset < numSamples; offset += pieceSize)
            processPiece (offset, juce::jmin (pieceSize, numSamples - offset));
    }

    // Must come before the position advances, because scan names a bad sample by the block's start
    // position.
    check.scan (block, numSamples, position);
    if (recording != nullptr)
        recording->insert (recording->end(), block.getReadPointer (0), block.getReadPointer (0) + numSamples);

    position += numSamples;
    return numSamples;
}

void NotePlayer::processPiece (int offset, int numSamples)
{
    if (beforePiece)
        beforePiece (position + offset);

    // Refers to the block's own memory, so the processor writes straight into its place in the
    // block and no copying back is needed.
    juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), block.getNumChannels(), offset, numSamples);
    collectEvents (pieceMidi, position + offset, numSamples);
    processor.processBlock (piece, pieceMidi);
}

void NotePlayer::collectEvents (juce::MidiBuffer& midi, juce::int64 start, int numSamples)
{
    midi.clear();
    // An event exactly at the end waits for the next call. One whose position has already passed
    // is played at offset 0 rather than lost.
    for (; nextEvent < pending.size() && pending[nextEvent].position < start + numSamples; ++nextEvent)
        midi.addEvent (pending[nextEvent].message, (int) juce::jmax ((juce::int64) 0, pending[nextEvent].position - start));
}
