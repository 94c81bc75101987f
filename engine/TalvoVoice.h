/*
 * Renders one synthesiser note at a time and adds it to the output buffer. startNote fixes the
 * note's envelope, sweep and keyed cutoff settings, while mix levels and pulse widths are read
 * again on each render call. renderNextBlock cuts the call at filter updates, and each chunk
 * passes through envelope, pitch, oscillators, filters, sines and saturation. Phases, filter state
 * and sample counts carry over between chunks. stopNote either begins the release or holds the
 * last output for a short fade, which runs on while the voice is idle or crossfades into its next
 * note.
 */
#pragma once

#include "ModulationBank.h"
#include "Parameters.h"
#include "RampedBiquad.h"
#include "VectorTargets.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <cstdint>

// The synthesiser's only sound: every note on every channel.
struct TalvoSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Decay also holds the sustain level while the key is down; there is no separate sustain stage.
enum class AmpStage : std::int32_t
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Release = 3
};

class TalvoVoice : public juce::SynthesiserVoice
{
public:
    TalvoVoice (ParamPointers& paramPointers, ModulationBank& modulationBank, int& voiceSpreadCounter);
    ~TalvoVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    // The release starts from the current level, so a key lifted during the attack causes no jump.
    // Its time constant is the release time over 3.5, which leaves about 3% of the level after
    // that time.
    void stopNote (float velocity, bool allowTailOff) override;
    bool isVoiceActive() const override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void aftertouchChanged (int newAftertouchValue) override;
    void channelPressureChanged (int newChannelPressureValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // With 100 of 200 samples left, a new length of 400 leaves 200, so the gain stays at 0.5.
    void setDeclickLength (int newLength) noexcept;
    void setPressureFromMidi (int value) noexcept;
    // For "bit" at 0.5 the level count is 2^4.5, rounded to 23; at 1 it is 2, and near 0 the count
    // 0 turns the quantiser off.
    void updateBlockGains() noexcept;
    float decayEnvelopeValue (double noteTime) const noexcept;
    // Each call moves the smoothed controls one step, so extra calls would speed up their glide.
    void updateFilterCoefficients() noexcept;

    ParamPointers* paramPointers;
    ModulationBank* modulationBank;
    int* voiceSpreadCounter;
    double sampleRate = 44100.0;
    double noteFrequency = 440.0;
    float noteVelocity = 0.8f;
    std::int64_t noteSamples = 0;
    double phaseA = 0.0, phaseB = 0.0, phaseSine = 0.0, phaseSub = 0.0;
    float randomDetune = 0.0f;
    float spreadPosition = 0.0f;
    // Capped at 4: with full tracking, note 72 doubles the cutoff and note 84 already reaches the
    // cap at neutral velocity.
    float cutoffScale = 1.0f;
    float pressure = 0.0f;
    float smoothedSurface = 20.0f, smoothedDepth = 3800.0f, smoothedGlint = 0.0f, smoothedTouchPressure = 0.0f;
    float filterSmoothCoeff = 0.0f;
    bool filtersPrimed = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> subLevel;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float declickLeft = 0.0f, declickRight = 0.0f;
    int declickRemaining = 0;
    int declickLength = 1;
    float noteAttack = 0.12f, noteDecay = 0.4f, noteSustain = 0.7f;
    float noteSweepAttack = 0.05f, noteSweepDecay = 0.5f, noteBloom = 0.6f;
    float attackTime = 0.12f;
    float peakLevel = 0.6f;
    // Relaxed access makes the stage alone readable across threads; it orders none of the other
    // fields.
    std::atomic<AmpStage> ampStage { AmpStage::Idle };
    float ampLevel = 0.0f;
    float releaseStartLevel = 0.0f;
    double releaseSamples = 0.0;
    float releaseTau = 0.2f;
    RampedBiquad highPass, lowPass;
    // Kept between render calls, so splitting a buffer does not shift the filter updates.
    int filterCountdown = 0;
    float sawGainA = 0.5f, pulseGainA = 0.0f, sawGainB = 0.5f, pulseGainB = 0.0f;
    float levelGainA = 0.0f, levelGainB = 0.0f, noiseGain = 0.0f;
    int bitLevels = 0;
    juce::Random voiceRandom;

private:
    // Values read once per rendered call and shared by its samples.
    struct BlockConstants
    {
        float hullGain, detB, widthA, widthB;
        float leftGain, rightGain;
        float drive, inverseDriveNormaliser;
        double wowDepth, vibratoDepth, flutterDepth;
        double noteIncrement, detuneRatioA, detuneRatioB;
        double envelopeRatio, bloomRatio;
        const double* envelopePowers;
        const double* bloomPowers;
        bool releasing, subSounds;
    };

    // A stretch of samples between two filter updates, rendered stage by stage: each stage's loop
    // has independent iterations, which the processor overlaps instead of waiting on one long
    // chain of dependent steps per sample.
    struct Chunk
    {
        static constexpr int capacity = 32;
        double noteTime[capacity];
        double sineIncrement[capacity];
        double sinePhase[capacity], subPhase[capacity];
        double phaseA[capacity], phaseB[capacity], incrementA[capacity], incrementB[capacity];
        float envelope[capacity], bloom[capacity], noise[capacity];
        float subGain[capacity], signal[capacity], ring[capacity];
    };

    // ratio^0, ratio^1, ... of an exponential's per-sample step, for one chunk; rebuilt only when the
    // ratio changes, which is once a note or a release at most.
    struct StepPowers
    {
        // Step ratios come from exp and are above 0, so the first call fills the table.
        double ratio = 0.0;
        double powers[Chunk::capacity] {};

        const double* powersOf (double newRatio) noexcept;
    };

    StepPowers envelopeSteps, bloomSteps;

    // Leaves both power pointers null; renderNextBlock sets them before the first chunk.
    BlockConstants readBlockConstants() const noexcept;
    void renderDeclickTail (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    int renderChunk (const BlockConstants& block, int startSample, int numSamples, float* left, float* right) noexcept;
    // Must run first: it fills the note times and sets the sample count the later stages use.
    int computeEnvelope (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept;
    void computeBloom (const BlockConstants& block, Chunk& chunk, int numSamples) const noexcept;
    TALVO_VECTOR_CLONES void computePitch (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) const noexcept;
    void runOscillators (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) noexcept;
    void advancePhases (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept;
    TALVO_VECTOR_CLONES void mixOscillators (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) const noexcept;
    void runFilters (Chunk& chunk, int numSamples) noexcept;
    // Runs after the filters, so the sines skip them but still reach the saturation.
    TALVO_VECTOR_CLONES void addSines (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept;
    // The envelope scales the signal before tanh, so quieter passages saturate less.
    TALVO_VECTOR_CLONES void applyDrive (const BlockConstants& block, Chunk& chunk, int numSamples) const noexcept;
    void writeOutput (const BlockConstants& block, const Chunk& chunk, int startSample, int numSamples,
                      float* left, float* right) noexcept;
    // With base 1000 Hz and bloom 0.6, the cutoff rises to 4500 Hz, then settles towards 3100 Hz.
    // Full touch pressure multiplies that by up to 3.5, limited by gMax.
    float lowPassCutoff (double noteTime, float gMax, float hMax) const noexcept;

    AmpStage stage() const noexcept { return ampStage.load (std::memory_order_relaxed); }
    void setStage (AmpStage newStage) noexcept { ampStage.store (newStage, std::memory_order_relaxed); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoVoice)
};
