#include "engine/TalvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

// The whole chain as a musician meets it: eight voices sounding (a held chord under a running line
// whose every note steals a voice), chorus, reverb, gains and compressor at their defaults. Each
// processBlock is timed on its own, so the share of one core comes with the slowest blocks against
// their deadline.
namespace
{
constexpr int heldChord[] { 48, 55, 60, 64 };
// Ten different pitches, none of them in the chord, so a note-off can only end its own note.
constexpr int line[] { 67, 71, 74, 72, 79, 76, 69, 81, 77, 70 };
constexpr double lineStep = 0.125;
// Longer than two steps, so at most three line keys are down at once. With the four held notes
// that makes seven; an eighth sounding voice is one still fading after its note-off.
constexpr double lineNoteLength = 0.3;
constexpr double warmUpSeconds = 2.0;

// The same music at every block size: events sit at fixed sample times, whichever block they fall in.
class Performance
{
public:
    explicit Performance (double sampleRate) : rate (sampleRate) {}

    void eventsFor (juce::int64 blockStart, int numSamples, juce::MidiBuffer& midi) const
    {
        midi.clear();
        if (blockStart == 0)
            for (int note : heldChord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.7f), 0);

        const auto blockEnd = blockStart + numSamples;
        // The search starts one note length early to catch note-offs whose note began in an
        // earlier block. At 48 kHz a step is 6000 samples and a note 14400: for the 128 samples
        // from 20352 it starts at 5952, finds step 1 at 6000 and places its note-off, due at
        // 20400, at offset 48.
        for (auto k = firstStepFrom (blockStart - lengthInSamples()); sampleOf (k) < blockEnd; ++k)
        {
            const int note = line[k % (juce::int64) std::size (line)];
            addIfInside (midi, juce::MidiMessage::noteOn (1, note, 0.45f + 0.05f * (float) (k % 10)),
                         sampleOf (k), blockStart, blockEnd);
            addIfInside (midi, juce::MidiMessage::noteOff (1, note), sampleOf (k) + lengthInSamples(),
                         blockStart, blockEnd);
        }
    }

    bool startsALineNote (juce::int64 blockStart, int numSamples) const
    {
        return sampleOf (firstStepFrom (blockStart)) < blockStart + numSamples;
    }

private:
    // Rounded from the step number each time, so errors do not add up: at 44.1 kHz step 1 falls on
    // 5513 and step 2 on 11025.
    juce::int64 sampleOf (juce::int64 step) const { return (juce::int64) std::llround ((double) step * lineStep * rate); }
    juce::int64 lengthInSamples() const { return (juce::int64) std::llround (lineNoteLength * rate); }

    juce::int64 firstStepFrom (juce::int64 sample) const
    {
        // Starts one step below the estimate as a margin for rounding, then walks up to the first
        // step at or after the sample. The lower limit covers the negative positions asked for
        // near the beginning.
        auto k = juce::jmax ((juce::int64) 0, (juce::int64) ((double) sample / (lineStep * rate)) - 1);
        while (sampleOf (k) < sample)
            ++k;
        return k;
    }

    static void addIfInside (juce::MidiBuffer& midi, const juce::MidiMessage& message, juce::int64 at,
                             juce::int64 blockStart, juce::int64 blockEnd)
    {
        // The end is excluded, so an event on a block boundary lands in the later block and is
        // sent once.
        if (at >= blockStart && at < blockEnd)
            midi.addEvent (message, (int) (at - blockStart));
    }

    double rate;
};

int activeVoices (const TalvoAudioProcessor& processor)
{
    return (int) std::count_if (processor.voiceList.begin(), processor.voiceList.end(),
                                [] (const TalvoVoice* voice) { return voice->isVoiceActive(); });
}

double percentile (std::vector<double> values, double fraction)
{
    const auto at = values.begin() + (std::ptrdiff_t) (fraction * (double) (values.size() - 1));
    std::nth_element (values.begin(), at, values.end());
    return *at;
}
} // namespace

static void wholeChain (benchmark::State& state)
{
    // Declared before the processor so that JUCE's message manager exists first and is destroyed
    // last.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    TalvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    const Performance performance (rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::int64 position = 0;

    const auto nextBlock = [&]
    {
        // The events are built before the clock starts, so only processBlock is timed.
        performance.eventsFor (position, blockSize, midi);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        position += blockSize;
        return seconds;
    };

    // Past the gain ramps, the reverb's partition cycle and the first attacks; every voice is taken.
    while ((double) position < warmUpSeconds * rate)
        nextBlock();

    std::vector<double> blockSeconds;
    blockSeconds.reserve ((size_t) state.max_iterations);
    int fewestVoices = (int) processor.voiceList.size();
    int steals = 0;

    for (auto _ : state)
    {
        // Worked out before nextBlock moves the position: with every voice busy, a note that
        // starts in the coming block has to take one over.
        const bool stealing = activeVoices (processor) == (int) processor.voiceList.size()
                              && performance.startsALineNote (position, blockSize);
        const auto seconds = nextBlock();
        state.SetIterationTime (seconds);
        blockSeconds.push_back (seconds);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        steals += stealing ? 1 : 0;
        fewestVoices = juce::jmin (fewestVoices, activeVoices (processor));
    }

    // The steal check applies only once more than one line step was timed, because a short trial
    // run may contain no new note. At 48 kHz and 64 samples that takes 94 blocks, 6016 samples
    // against 6000.
    if (fewestVoices < (int) processor.voiceList.size())
        state.SkipWithError ("not all eight voices kept sounding");
    else if (steals == 0 && blockSeconds.size() * (size_t) blockSize > (size_t) (lineStep * rate))
        state.SkipWithError ("no new note had to steal a voice");

    // The slowest block also catches the thread being preempted on a loaded machine; the 99.9th
    // percentile shows how close the work itself comes to the deadline.
    const double budget = blockSize / rate;
    double total = 0.0;
    for (auto seconds : blockSeconds)
        total += seconds;

    // At 48 kHz a block of 64 samples lasts 1.33 ms, so an average of 0.2 ms gives 15 %.
    state.counters["core_%"] = 100.0 * total / (budget * (double) blockSeconds.size());
    state.counters["worst_block_%"] = 100.0 * *std::max_element (blockSeconds.begin(), blockSeconds.end()) / budget;
    state.counters["p999_block_%"] = 100.0 * percentile (blockSeconds, 0.999) / budget;
}
BENCHMARK (wholeChain)
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 32, 64, 128, 512, 1024 } })
    ->ArgNames ({ "rate", "block" })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// The framework's compressor at the chain's settings on a loud stereo block, alone.
static void outputCompressor (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto blockSize = (int) state.range (0);

    juce::dsp::Compressor<float> compressor;
    compressor.prepare ({ rate, (juce::uint32) blockSize, 2 });
    compressor.setThreshold (-9.0f);
    compressor.setRatio (12.0f);
    compressor.setAttack (3.0f);
    compressor.setRelease (250.0f);

    juce::Random random (5);
    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    double total = 0.0;
    for (auto _ : state)
    {
        // The compressor works in place, so the noise is restored before each pass; otherwise it
        // would be fed its own output.
        block.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> audio (block);
        const auto start = std::chrono::steady_clock::now();
        compressor.process (juce::dsp::ProcessContextReplacing<float> (audio));
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["core_%"] = 100.0 * total / ((double) state.iterations() * blockSize / rate);
}
BENCHMARK (outputCompressor)->Arg (64)->Arg (512);

//==============================================================================
// Instances left in a song, hosted as a musician leaves them: blocks of 256 at 48 kHz, each
// processBlock timed alone. Most of the time they have nothing to play.
namespace
{
constexpr double songRate = 48000.0;
constexpr int songBlock = 256;
constexpr int songChord[] { 48, 55, 60, 64, 67 };

std::unique_ptr<TalvoAudioProcessor> preparedForSong()
{
    auto processor = std::make_unique<TalvoAudioProcessor>();
    processor->setRateAndBufferSizeDetails (songRate, songBlock);
    processor->prepareToPlay (songRate, songBlock);
    return processor;
}

// The time of each block of the next `seconds` of the song. With chordSeconds above 0 a chord starts
// with the stretch and is let go after that long; otherwise nothing is played.
std::vector<double> renderSong (TalvoAudioProcessor& processor, double seconds, double chordSeconds)
{
    juce::AudioBuffer<float> buffer (2, songBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    const auto numBlocks = (int) std::ceil (seconds * songRate / songBlock);
    const auto releaseBlock = (int) std::lround (chordSeconds * songRate / songBlock);
    std::vector<double> blockSeconds;
    blockSeconds.reserve ((size_t) numBlocks);

    for (int block = 0; block < numBlocks; ++block)
    {
        midi.clear();
        if (chordSeconds > 0.0 && (block == 0 || block == releaseBlock))
            for (int note : songChord)
                midi.addEvent (block == 0 ? juce::MidiMessage::noteOn (1, note, 0.8f) : juce::MidiMessage::noteOff (1, note), 0);

        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    return blockSeconds;
}

double sum (const std::vector<double>& values)
{
    return std::accumulate (values.begin(), values.end(), 0.0);
}

void reportSongShares (benchmark::State& state, const std::vector<double>& blockSeconds)
{
    const double budget = songBlock / songRate;
    state.counters["core_%"] = 100.0 * sum (blockSeconds) / (budget * (double) blockSeconds.size());
    state.counters["worst_block_%"] = 100.0 * *std::max_element (blockSeconds.begin(), blockSeconds.end()) / budget;
}

// The song from a freshly prepared instance in every iteration, timed block by block.
void measureSong (benchmark::State& state, double seconds, double chordSeconds)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    std::vector<double> blockSeconds;

    for (auto _ : state)
    {
        const auto processor = preparedForSong();
        const auto stretch = renderSong (*processor, seconds, chordSeconds);
        state.SetIterationTime (sum (stretch));
        blockSeconds.insert (blockSeconds.end(), stretch.begin(), stretch.end());
    }

    reportSongShares (state, blockSeconds);
}
} // namespace

// 30 s without a single note.
static void idleInstance (benchmark::State& state)
{
    measureSong (state, 30.0, 0.0);
}
BENCHMARK (idleInstance)->UseManualTime()->Unit (benchmark::kMillisecond);

// One chord for a second, then 59 s of nothing: far longer than the release and the reverb's tail.
static void chordThenSilence (benchmark::State& state)
{
    measureSong (state, 60.0, 1.0);
}
BENCHMARK (chordThenSilence)->UseManualTime()->Unit (benchmark::kMillisecond);

// A chord after silence longer than every tail, ten times over. worst_block_% is the slowest block of
// the seconds in which the chord sounds, where the instance wakes up; core_% covers the whole song.
// With skipping 0 the instance computes everything, as a reference for the wake-up blocks.
static void wakeUps (benchmark::State& state)
{
    constexpr int numWakeUps = 10;
    const juce::ScopedJuceInitialiser_GUI framework;
    std::vector<double> allBlocks, wakeBlocks;

    for (auto _ : state)
    {
        const auto processor = preparedForSong();
        processor->setSkipsSilence (state.range (0) != 0);
        double total = 0.0;

        for (int wakeUp = 0; wakeUp < numWakeUps; ++wakeUp)
        {
            const auto silence = renderSong (*processor, 20.0, 0.0);
            const auto chord = renderSong (*processor, 1.0, 0.5);
            total += sum (silence) + sum (chord);
            allBlocks.insert (allBlocks.end(), silence.begin(), silence.end());
            allBlocks.insert (allBlocks.end(), chord.begin(), chord.end());
            wakeBlocks.insert (wakeBlocks.end(), chord.begin(), chord.end());
        }

        state.SetIterationTime (total);
    }

    const double budget = songBlock / songRate;
    state.counters["core_%"] = 100.0 * sum (allBlocks) / (budget * (double) allBlocks.size());
    state.counters["worst_block_%"] = 100.0 * *std::max_element (wakeBlocks.begin(), wakeBlocks.end()) / budget;
    state.counters["p99_block_%"] = 100.0 * percentile (wakeBlocks, 0.99) / budget;
}
BENCHMARK (wakeUps)->ArgName ("skipping")->Arg (1)->Arg (0)->UseManualTime()->Unit (benchmark::kMillisecond);
