#include "TalvoVoice.h"

#include "FastMath.h"
#include "VectorTargets.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float quarterPi = juce::MathConstants<float>::pi / 4.0f;
constexpr int filterUpdateInterval = 32;
constexpr float silenceLevel = 0.000001f;
constexpr float gateLevel = 0.001f;

// e^-87 is about the smallest normal float: below it every decay term has nothing left to add, and
// the clamp keeps the library's exp off its slow underflow path in long notes.
float decayFactor (float exponent) noexcept
{
    return std::exp (juce::jmax (-87.0f, exponent));
}

// The per-sample ratio e^(-1 / (fs tau)) of an exponential with time constant tau seconds.
double stepRatio (float tau, double sampleRate) noexcept
{
    return std::exp (-1.0 / (sampleRate * (double) tau));
}

// Values that approach a floor exponentially, one per sample: the first is the formula's own value, and
// the k-th is k steps of the constant ratio nearer the floor. Kept in double precision, the steps of
// one chunk add far less than a float's resolution.
TALVO_VECTOR_CLONES
void approachFloor (float first, float floor, const double* stepPowers, float* values, int count) noexcept
{
    const double distance = (double) first - (double) floor;
    for (int k = 0; k < count; ++k)
        values[k] = (float) ((double) floor + distance * stepPowers[k]);
}

double wrapPhase (double phase) noexcept
{
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// Saw with a polyBLEP step correction, at the phase the sample starts from and with the reciprocal of
// its increment; the pulse is a threshold on that saw, so it is not band-limited. Free of branches and
// divisions, so that a chunk of samples vectorises.
float morphOscillator (double phase, double increment, double inverseIncrement, float width, float sawGain,
                       float pulseGain) noexcept
{
    const double rising = phase * inverseIncrement;
    const double falling = (phase - 1.0) * inverseIncrement;
    const double afterStep = 2.0 * rising - rising * rising - 1.0;
    const double beforeStep = falling * falling + 2.0 * falling + 1.0;
    const double nearEnd = phase > 1.0 - increment ? beforeStep : 0.0;
    const double correction = phase < increment ? afterStep : nearEnd;

    const auto saw = (float) (2.0 * phase - 1.0 - correction);
    const float pulse = saw < 1.7f * width - 0.85f ? -0.75f : 0.75f;
    return saw * sawGain + pulse * pulseGain;
}

// juce::Random::nextFloat's own sequence, drawn inline: bipolar noise in [-1, 1).
void drawNoise (juce::Random& random, float* noise, int count) noexcept
{
    auto seed = (std::uint64_t) random.getSeed();

    for (int k = 0; k < count; ++k)
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto draw = (float) (std::uint32_t) (seed >> 16) / 4294967296.0f;
        const float unit = draw == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : draw;
        noise[k] = 2.0f * unit - 1.0f;
    }

    random.setSeed ((juce::int64) seed);
}
} // namespace

TalvoVoice::TalvoVoice (ParamPointers& params, ModulationBank& bank, int& spreadCounter)
    : paramPointers (&params), modulationBank (&bank), voiceSpreadCounter (&spreadCounter)
{
    voiceRandom.setSeedRandomly();
}

bool TalvoVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TalvoSound*> (sound) != nullptr;
}

void TalvoVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const auto& p = *paramPointers;

    noteFrequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    noteSamples = 0;
    noteVelocity = velocity;
    phaseA = phaseB = phaseSine = phaseSub = 0.0;
    randomDetune = (2.0f * voiceRandom.nextFloat() - 1.0f) * 4.0f;

    noteAttack = p.a->load();
    noteDecay = p.d->load();
    noteSustain = p.s->load();
    noteSweepAttack = p.fA->load();
    noteSweepDecay = p.fD->load();
    noteBloom = p.bloom->load();

    // Velocity 0.6 and note 60 are neutral.
    const float touch = p.touch->load();
    cutoffScale = juce::jmin (4.0f, std::exp2 (2.0f * touch * (velocity - 0.6f))
                                        * std::exp2 ((float) (midiNoteNumber - 60) * p.track->load() / 12.0f));

    setStage (AmpStage::Attack);
    ampLevel = 0.0f;
    releaseSamples = 0.0;
    peakLevel = 0.25f + 0.75f * velocity;
    attackTime = juce::jmax (0.0005f, (1.35f - 0.7f * velocity) * noteAttack);

    const int slot = *voiceSpreadCounter;
    spreadPosition = 2.0f * (float) slot / 7.0f - 1.0f;
    *voiceSpreadCounter = (slot + 1) % 8;

    pressure = 0.0f;
    smoothedTouchPressure = 0.0f;
    smoothedSurface = p.surface->load();
    smoothedDepth = p.depth->load();
    smoothedGlint = p.glint->load();
    filtersPrimed = false;

    subLevel.setCurrentAndTargetValue (p.sub->load() * 0.55f);

    highPass.resetState();
    lowPass.resetState();
    filterCountdown = 0;
}

void TalvoVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // A second note-off must not restart a running release.
        const auto current = stage();
        if (current != AmpStage::Attack && current != AmpStage::Decay)
            return;

        releaseStartLevel = ampLevel;
        releaseSamples = 0.0;
        releaseTau = juce::jmax (0.05f, paramPointers->r->load()) / 3.5f;
        setStage (AmpStage::Release);
        return;
    }

    // Silence has nothing to fade; a fade of zeros would only hold back the next note's start.
    declickLeft = lastLeft;
    declickRight = lastRight;
    declickRemaining = lastLeft != 0.0f || lastRight != 0.0f ? declickLength : 0;
    setStage (AmpStage::Idle);
    clearCurrentNote();
}

void TalvoVoice::setDeclickLength (int newLength) noexcept
{
    // A rate change stops the voices before their new length arrives: rescaling keeps the running fade's
    // gain, so it neither starts above the held sample nor drops below it.
    newLength = juce::jmax (1, newLength);
    declickRemaining = (int) ((std::int64_t) declickRemaining * newLength / declickLength);
    declickLength = newLength;
}

bool TalvoVoice::isVoiceActive() const
{
    return stage() != AmpStage::Idle;
}

void TalvoVoice::aftertouchChanged (int newAftertouchValue)
{
    setPressureFromMidi (newAftertouchValue);
}

void TalvoVoice::channelPressureChanged (int newChannelPressureValue)
{
    setPressureFromMidi (newChannelPressureValue);
}

void TalvoVoice::setPressureFromMidi (int value) noexcept
{
    pressure = juce::jlimit (0.0f, 1.0f, (float) value / 127.0f);
}

void TalvoVoice::updateBlockGains() noexcept
{
    const auto& p = *paramPointers;

    subLevel.setTargetValue (p.sub->load() * 0.55f);

    // Constant-power morph from saw at 0 to pulse at 1.
    const float waveA = p.waveA->load() * halfPi;
    const float waveB = p.waveB->load() * halfPi;
    sawGainA = 0.5f * std::cos (waveA);
    pulseGainA = 0.5f * std::sin (waveA);
    sawGainB = 0.5f * std::cos (waveB);
    pulseGainB = 0.5f * std::sin (waveB);

    levelGainA = 0.9f * p.levA->load();
    levelGainB = (1.0f - 0.5f * p.ring->load()) * 0.7f * p.levB->load();
    noiseGain = 0.35f * p.noise->load();

    const float bit = p.bit->load();
    bitLevels = bit <= 0.001f ? 0 : juce::jmax (2, (int) std::round (std::exp2 (8.0f - 7.0f * bit)));
}

float TalvoVoice::decayEnvelopeValue (double noteTime) const noexcept
{
    const float sustainLevel = peakLevel * noteSustain;
    const auto sinceAttack = (float) juce::jmax (0.0, noteTime - (double) attackTime);
    return sustainLevel + (peakLevel - sustainLevel) * decayFactor (-sinceAttack / juce::jmax (0.01f, noteDecay / 3.0f));
}

TalvoVoice::BlockConstants TalvoVoice::readBlockConstants() const noexcept
{
    const auto& p = *paramPointers;
    BlockConstants block {};

    block.hullGain = 0.55f * p.hull->load();
    const float song = p.song->load();
    const float flutter = p.flutter->load();
    block.wowDepth = 38.0 * flutter;
    block.vibratoDepth = 26.0 * song;
    block.flutterDepth = 9.0 * flutter;
    block.detB = p.detB->load();
    block.widthA = p.widthA->load();
    block.widthB = p.widthB->load();

    const float position = juce::jlimit (-1.0f, 1.0f, p.wide->load() * spreadPosition);
    const float angle = (position + 1.0f) * quarterPi;
    block.leftGain = std::cos (angle);
    block.rightGain = std::sin (angle);

    block.drive = (0.3f * noteVelocity + 0.85f) * 1.65f;
    block.inverseDriveNormaliser = 1.0f / std::tanh (block.drive);

    // The random detune pushes A and B apart; "detB" raises B.
    block.noteIncrement = noteFrequency / sampleRate;
    block.detuneRatioA = std::exp2 ((double) randomDetune / 1200.0);
    block.detuneRatioB = std::exp2 (((double) block.detB - (double) randomDetune) / 1200.0);

    block.releasing = stage() == AmpStage::Release;
    block.envelopeRatio = block.releasing ? stepRatio (juce::jmax (0.001f, releaseTau), sampleRate)
                                          : stepRatio (juce::jmax (0.01f, noteDecay / 3.0f), sampleRate);
    block.bloomRatio = stepRatio (0.8f, sampleRate);
    // Without a level or a ramp towards one, the sub adds exact zeros.
    block.subSounds = subLevel.isSmoothing() || subLevel.getTargetValue() != 0.0f;
    return block;
}

void TalvoVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (stage() == AmpStage::Idle)
    {
        renderDeclickTail (buffer, startSample, numSamples);
        return;
    }

    updateBlockGains();
    auto block = readBlockConstants();
    block.envelopePowers = envelopeSteps.powersOf (block.envelopeRatio);
    block.bloomPowers = bloomSteps.powersOf (block.bloomRatio);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    // A chunk ends where the next filter update falls, so that it runs on one coefficient ramp.
    static_assert (filterUpdateInterval <= Chunk::capacity, "a chunk holds the samples between two updates");
    for (int done = 0; done < numSamples;)
    {
        if (filterCountdown <= 0)
        {
            updateFilterCoefficients();
            filterCountdown = filterUpdateInterval;
        }

        const int length = juce::jmin (numSamples - done, filterCountdown);
        const int rendered = renderChunk (block, startSample + done, length, left, right);
        filterCountdown -= rendered;
        done += rendered;

        if (stage() == AmpStage::Idle)
            return;
    }
}

const double* TalvoVoice::StepPowers::powersOf (double newRatio) noexcept
{
    if (newRatio != ratio)
    {
        ratio = newRatio;
        double power = 1.0;
        for (auto& value : powers)
        {
            value = power;
            power *= ratio;
        }
    }

    return powers;
}

void TalvoVoice::renderDeclickTail (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // Bounded by the call: the rest of the fade goes on in the next sub-block.
    for (int i = startSample; i < startSample + numSamples && declickRemaining > 0; ++i)
    {
        const float g = (float) declickRemaining / (float) declickLength;
        --declickRemaining;
        lastLeft = g * declickLeft;
        lastRight = g * declickRight;
        left[i] += lastLeft;
        if (right != nullptr)
            right[i] += lastRight;
    }

    // Faded out means silent: a later hard stop must not replay the held sample.
    if (declickRemaining <= 0)
        lastLeft = lastRight = 0.0f;
}

int TalvoVoice::renderChunk (const BlockConstants& block, int startSample, int numSamples, float* left, float* right) noexcept
{
    Chunk chunk;
    const int count = computeEnvelope (block, chunk, numSamples);
    computeBloom (block, chunk, count);
    computePitch (block, chunk, startSample, count);
    runOscillators (block, chunk, startSample, count);
    runFilters (chunk, count);
    addSines (block, chunk, count);
    applyDrive (block, chunk, count);
    writeOutput (block, chunk, startSample, count, left, right);

    noteSamples += count;
    ampLevel = chunk.envelope[count - 1];

    if (block.releasing)
    {
        releaseSamples += (double) count;
        if (ampLevel < silenceLevel)
        {
            setStage (AmpStage::Idle);
            clearCurrentNote();
        }
    }
    return count;
}

// Returns how many samples the note lasts: fewer than asked only when the release falls below the
// silence level, whose sample is the note's last.
int TalvoVoice::computeEnvelope (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept
{
    // Sample counts stay exact in a double far beyond any note's length.
    const auto firstSample = (double) noteSamples;
    for (int k = 0; k < numSamples; ++k)
        chunk.noteTime[k] = (firstSample + k) / sampleRate;

    if (stage() == AmpStage::Release)
    {
        const float tau = juce::jmax (0.001f, releaseTau);
        const float first = releaseStartLevel * decayFactor (-(float) (releaseSamples / sampleRate) / tau);
        approachFloor (first, 0.0f, block.envelopePowers, chunk.envelope, numSamples);

        for (int k = 0; k < numSamples; ++k)
            if (chunk.envelope[k] < silenceLevel)
                return k + 1;
        return numSamples;
    }

    int k = 0;
    if (stage() == AmpStage::Attack)
    {
        const auto attack = (double) attackTime;
        const double divisor = juce::jmax (0.000001, attack);
        for (; k < numSamples && chunk.noteTime[k] < attack; ++k)
            chunk.envelope[k] = (float) (std::sqrt (chunk.noteTime[k] / divisor) * (double) peakLevel);

        // The sample that ends the attack already takes the decay value.
        if (k < numSamples)
            setStage (AmpStage::Decay);
    }

    if (k == numSamples)
        return numSamples;

    approachFloor (decayEnvelopeValue (chunk.noteTime[k]), peakLevel * noteSustain, block.envelopePowers,
                   chunk.envelope + k, numSamples - k);
    return numSamples;
}

void TalvoVoice::computeBloom (const BlockConstants& block, Chunk& chunk, int numSamples) const noexcept
{
    // A slow swell after the attack towards 1 + 0.45 x "bloom".
    const auto attack = (double) attackTime;
    int k = 0;
    while (k < numSamples && (noteBloom <= 0.01f || chunk.noteTime[k] <= attack))
        chunk.bloom[k++] = 1.0f;

    if (k == numSamples)
        return;

    const float target = 1.0f + 0.45f * noteBloom;
    const float first = target + (1.0f - target) * decayFactor (-(float) (chunk.noteTime[k] - attack) / 0.8f);
    approachFloor (first, target, block.bloomPowers, chunk.bloom + k, numSamples - k);
}

TALVO_VECTOR_CLONES
void TalvoVoice::computePitch (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) const noexcept
{
    const auto* wow = modulationBank->wowBuffer.data() + startSample;
    const auto* vibrato = modulationBank->vibratoBuffer.data() + startSample;
    const auto* flutter = modulationBank->flutterBuffer.data() + startSample;

    for (int k = 0; k < numSamples; ++k)
    {
        // Wow and flutter fade in over 30 ms; the vibrato waits 0.25 s and takes 0.7 s to reach full depth.
        const double t = chunk.noteTime[k];
        const double wowFade = juce::jmin (1.0, t * (1.0 / 0.03));
        const double vibratoFade = juce::jlimit (0.0, 1.0, (t - 0.25) * (1.0 / 0.7));
        const double cents = block.wowDepth * wow[k] * wowFade + block.vibratoDepth * vibrato[k] * vibratoFade
                             + block.flutterDepth * flutter[k] * wowFade;

        // The three depths add up to at most 73 cents.
        chunk.sineIncrement[k] = block.noteIncrement * fastmath::exp2NearZero (cents * (1.0 / 1200.0));
    }
}

void TalvoVoice::runOscillators (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) noexcept
{
    drawNoise (voiceRandom, chunk.noise, numSamples);
    advancePhases (block, chunk, numSamples);
    mixOscillators (block, chunk, startSample, numSamples);
}

// The phases are the only state carried from sample to sample: stepped here on their own, they
// leave the waveforms free to be computed many samples at a time.
void TalvoVoice::advancePhases (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept
{
    const auto& ringAmount = *paramPointers->ring;
    double a = phaseA, b = phaseB, sine = phaseSine, sub = phaseSub;

    for (int k = 0; k < numSamples; ++k)
    {
        const double increment = chunk.sineIncrement[k];
        chunk.incrementA[k] = increment * block.detuneRatioA;
        chunk.incrementB[k] = increment * block.detuneRatioB;

        // Each oscillator and sine takes the phase its sample starts from; the sub takes the pitch
        // offset but no detune.
        chunk.phaseA[k] = a;
        a = wrapPhase (a + chunk.incrementA[k]);
        chunk.phaseB[k] = b;
        b = wrapPhase (b + chunk.incrementB[k]);
        chunk.sinePhase[k] = sine;
        sine = wrapPhase (sine + increment);
        chunk.subPhase[k] = sub;
        sub = wrapPhase (sub + increment * 0.5);

        // Read for each sample; a relaxed load costs no more than a plain one.
        chunk.ring[k] = ringAmount.load (std::memory_order_relaxed);
    }

    phaseA = a;
    phaseB = b;
    phaseSine = sine;
    phaseSub = sub;
}

TALVO_VECTOR_CLONES
void TalvoVoice::mixOscillators (const BlockConstants& block, Chunk& chunk, int startSample, int numSamples) const noexcept
{
    const auto* widthOffsetA = modulationBank->pulseWidthBufferA.data() + startSample;
    const auto* widthOffsetB = modulationBank->pulseWidthBufferB.data() + startSample;
    const float sawA = sawGainA, pulseA = pulseGainA, sawB = sawGainB, pulseB = pulseGainB;
    const float levelA = levelGainA, levelB = levelGainB, noiseLevel = noiseGain;
    const double inverseRatioA = 1.0 / block.detuneRatioA, inverseRatioB = 1.0 / block.detuneRatioB;

    for (int k = 0; k < numSamples; ++k)
    {
        const float widthA = juce::jlimit (0.08f, 0.92f, block.widthA + widthOffsetA[k]);
        const float widthB = juce::jlimit (0.08f, 0.92f, block.widthB + widthOffsetB[k]);
        // One division serves both oscillators, whose increments differ by a constant ratio.
        const double inverseIncrement = 1.0 / chunk.sineIncrement[k];
        const float oscA = morphOscillator (chunk.phaseA[k], chunk.incrementA[k], inverseIncrement * inverseRatioA,
                                            widthA, sawA, pulseA);
        const float oscB = morphOscillator (chunk.phaseB[k], chunk.incrementB[k], inverseIncrement * inverseRatioB,
                                            widthB, sawB, pulseB);

        // At ring 0 oscillator A passes unchanged; at ring 1 it is multiplied by 2 x oscB.
        const float ring = chunk.ring[k];
        chunk.signal[k] = ((2.0f * ring * oscB + (1.0f - ring)) * (oscA * levelA) + oscB * levelB
                           + chunk.noise[k] * noiseLevel)
                          * 0.9f;
    }
}

void TalvoVoice::runFilters (Chunk& chunk, int numSamples) noexcept
{
    auto high = highPass;
    auto low = lowPass;

    for (int k = 0; k < numSamples; ++k)
        chunk.signal[k] = low.process (high.process (chunk.signal[k]));

    highPass = high;
    lowPass = low;
}

TALVO_VECTOR_CLONES
void TalvoVoice::addSines (const BlockConstants& block, Chunk& chunk, int numSamples) noexcept
{
    // A silent sine is not evaluated: it would add exact zeros.
    if (block.hullGain != 0.0f)
        for (int k = 0; k < numSamples; ++k)
            chunk.signal[k] = block.hullGain * (float) fastmath::sinCycles (chunk.sinePhase[k]) + chunk.signal[k];

    if (! block.subSounds)
        return;

    for (int k = 0; k < numSamples; ++k)
        chunk.subGain[k] = subLevel.getNextValue();
    for (int k = 0; k < numSamples; ++k)
        chunk.signal[k] = chunk.signal[k] + chunk.subGain[k] * (float) fastmath::sinCycles (chunk.subPhase[k]);
}

TALVO_VECTOR_CLONES
void TalvoVoice::applyDrive (const BlockConstants& block, Chunk& chunk, int numSamples) const noexcept
{
    for (int k = 0; k < numSamples; ++k)
        chunk.signal[k] = fastmath::tanh (chunk.envelope[k] * chunk.signal[k] * chunk.bloom[k] * block.drive)
                          * block.inverseDriveNormaliser;

    if (bitLevels <= 0)
        return;

    // The factor 2.2 also raises the level; the clamp keeps it within full scale.
    const auto levels = (float) bitLevels;
    for (int k = 0; k < numSamples; ++k)
        chunk.signal[k] = juce::jlimit (-1.0f, 1.0f, std::round (chunk.signal[k] * 2.2f * levels) / levels);
}

void TalvoVoice::writeOutput (const BlockConstants& block, const Chunk& chunk, int startSample, int numSamples,
                              float* left, float* right) noexcept
{
    const auto fadeLength = (float) declickLength;
    const float heldLeft = declickLeft, heldRight = declickRight;
    int fadeRemaining = declickRemaining;
    float outL = lastLeft, outR = lastRight;

    for (int k = 0; k < numSamples; ++k)
    {
        const float w = chunk.signal[k];
        const float gate = block.releasing ? juce::jmin (1.0f, chunk.envelope[k] / gateLevel) : 1.0f;

        // A pending fade hands over to the new note: the held value fades out as the note fades in.
        const float fadeShare = fadeRemaining > 0 ? (float) fadeRemaining / fadeLength : 0.0f;
        outL = w * block.leftGain * gate * (1.0f - fadeShare) + fadeShare * heldLeft;
        outR = w * block.rightGain * gate * (1.0f - fadeShare) + fadeShare * heldRight;
        if (fadeRemaining > 0)
            --fadeRemaining;

        left[startSample + k] += outL;
        right[startSample + k] += outR;
    }

    lastLeft = outL;
    lastRight = outR;
    declickRemaining = fadeRemaining;
}

void TalvoVoice::updateFilterCoefficients() noexcept
{
    const auto& p = *paramPointers;
    const float c = filterSmoothCoeff;
    smoothedSurface += (p.surface->load() - smoothedSurface) * c;
    smoothedDepth += (p.depth->load() - smoothedDepth) * c;
    smoothedGlint += (p.glint->load() - smoothedGlint) * c;
    smoothedTouchPressure += (p.touch->load() * pressure - smoothedTouchPressure) * c;

    const auto fs = (float) sampleRate;
    const float gMax = juce::jmin (0.45f * fs, 15000.0f);
    const float hMax = juce::jmin (gMax, 14000.0f);
    const float fMax = 0.49f * fs;
    const auto belowNyquist = [fMax] (float cutoff) { return cutoff < 10.0f ? 10.0f : juce::jmin (cutoff, fMax); };

    const float highCutoff = belowNyquist (smoothedSurface);
    const float lowCutoff = belowNyquist (lowPassCutoff ((double) noteSamples / sampleRate, gMax, hMax));
    const float highQ = juce::jmax (0.05f, 0.4f + 3.0f * smoothedGlint);
    const float lowQ = juce::jmax (0.05f, 0.5f + 9.0f * smoothedGlint);

    const auto highDesign = makeHighPassCoefficients (highCutoff, highQ, sampleRate);
    const auto lowDesign = makeLowPassCoefficients (lowCutoff, lowQ, sampleRate);

    // A note's first design replaces the previous note's filter outright.
    if (! filtersPrimed)
    {
        highPass.setCoefficients (highDesign);
        lowPass.setCoefficients (lowDesign);
        filtersPrimed = true;
        return;
    }

    highPass.rampTo (highDesign);
    lowPass.rampTo (lowDesign);
}

float TalvoVoice::lowPassCutoff (double t, float gMax, float hMax) const noexcept
{
    const float keyed = smoothedDepth * cutoffScale;
    const float base = keyed < 60.0f ? 60.0f : juce::jmin (hMax, keyed);
    const float peak = juce::jmin (gMax, 4.5f * base);
    const float sustain = juce::jmin (hMax, (1.0f + 3.5f * noteBloom) * base);

    // The sweep runs on note time only, so it goes on through the release.
    const float sweepAttack = juce::jmax (0.004f, noteSweepAttack);
    float sweep;
    if (t < (double) sweepAttack)
        sweep = base + (peak - base) * (float) std::sqrt (t / (double) sweepAttack);
    else
        sweep = sustain + (peak - sustain)
                * decayFactor (-(float) (t - (double) sweepAttack) / juce::jmax (0.012f, noteSweepDecay / 2.5f));

    return juce::jmin (gMax, (1.0f + 2.5f * smoothedTouchPressure) * sweep);
}
