#include "TalvoVoice.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float quarterPi = juce::MathConstants<float>::pi / 4.0f;
constexpr int filterUpdateInterval = 32;
constexpr float silenceLevel = 0.000001f;
constexpr float gateLevel = 0.001f;

double wrapPhase (double phase) noexcept
{
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// Saw with a polyBLEP step correction; the pulse is a threshold on that saw, so it is not band-limited.
float morphOscillator (double& phase, double increment, float width, float sawGain, float pulseGain) noexcept
{
    const double p = phase;
    double correction = 0.0;

    if (p < increment)
    {
        const double x = p / increment;
        correction = 2.0 * x - x * x - 1.0;
    }
    else if (p > 1.0 - increment)
    {
        const double x = (p - 1.0) / increment;
        correction = x * x + 2.0 * x + 1.0;
    }

    const auto saw = (float) (2.0 * p - 1.0 - correction);
    const float pulse = saw < 1.7f * width - 0.85f ? -0.75f : 0.75f;
    phase = wrapPhase (p + increment);
    return saw * sawGain + pulse * pulseGain;
}

float sineAt (double& phase, double increment) noexcept
{
    const auto value = (float) std::sin (twoPi * phase);
    phase = wrapPhase (phase + increment);
    return value;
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
    return sustainLevel + (peakLevel - sustainLevel) * std::exp (-sinceAttack / juce::jmax (0.01f, noteDecay / 3.0f));
}

TalvoVoice::BlockConstants TalvoVoice::readBlockConstants() const noexcept
{
    const auto& p = *paramPointers;
    BlockConstants block {};

    block.hullGain = 0.55f * p.hull->load();
    block.song = p.song->load();
    block.flutter = p.flutter->load();
    block.detB = p.detB->load();
    block.widthA = p.widthA->load();
    block.widthB = p.widthB->load();

    const float position = juce::jlimit (-1.0f, 1.0f, p.wide->load() * spreadPosition);
    const float angle = (position + 1.0f) * quarterPi;
    block.leftGain = std::cos (angle);
    block.rightGain = std::sin (angle);

    block.drive = (0.3f * noteVelocity + 0.85f) * 1.65f;
    block.driveNormaliser = std::tanh (block.drive);

    // The random detune pushes A and B apart; "detB" raises B.
    block.detuneRatioA = std::exp2 ((double) randomDetune / 1200.0);
    block.detuneRatioB = std::exp2 (((double) block.detB - (double) randomDetune) / 1200.0);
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
    const auto block = readBlockConstants();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    for (int i = startSample; i < startSample + numSamples; ++i)
        if (! renderSample (block, i, left, right))
            return;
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

bool TalvoVoice::renderSample (const BlockConstants& block, int i, float* left, float* right) noexcept
{
    if (filterCountdown <= 0)
    {
        updateFilterCoefficients();
        filterCountdown = filterUpdateInterval;
    }
    --filterCountdown;

    const double t = (double) noteSamples / sampleRate;

    // Wow and flutter fade in over 30 ms; the vibrato waits 0.25 s and takes 0.7 s to reach full depth.
    const double wowFade = juce::jmin (1.0, t / 0.03);
    const double vibratoFade = juce::jlimit (0.0, 1.0, (t - 0.25) / 0.7);
    const auto& bank = *modulationBank;
    const double cents = 38.0 * block.flutter * bank.wowBuffer[(size_t) i] * wowFade
                         + 26.0 * block.song * bank.vibratoBuffer[(size_t) i] * vibratoFade
                         + 9.0 * block.flutter * bank.flutterBuffer[(size_t) i] * wowFade;
    const double sineIncrement = noteFrequency * std::exp2 (cents / 1200.0) / sampleRate;

    const float filtered = nextFilteredMix (block, i, sineIncrement);
    const float hull = sineAt (phaseSine, sineIncrement);
    // The sub takes the pitch offset but no detune.
    const float sub = sineAt (phaseSub, sineIncrement * 0.5);
    const float y = hull * block.hullGain + filtered + subLevel.getNextValue() * sub;

    const float envelope = nextEnvelopeValue (t);
    ampLevel = envelope;
    const float w = shapeOutput (envelope, y, t, block);

    const bool releasing = stage() == AmpStage::Release;
    const float gate = releasing ? juce::jmin (1.0f, envelope / gateLevel) : 1.0f;

    // A pending fade hands over to the new note: the held value fades out as the note fades in.
    const float fadeShare = declickRemaining > 0 ? (float) declickRemaining / (float) declickLength : 0.0f;
    const float outL = w * block.leftGain * gate * (1.0f - fadeShare) + fadeShare * declickLeft;
    const float outR = w * block.rightGain * gate * (1.0f - fadeShare) + fadeShare * declickRight;
    lastLeft = outL;
    lastRight = outR;
    if (declickRemaining > 0)
        --declickRemaining;

    left[i] += outL;
    right[i] += outR;
    ++noteSamples;

    if (! releasing)
        return true;

    releaseSamples += 1.0;
    if (ampLevel >= silenceLevel)
        return true;

    setStage (AmpStage::Idle);
    clearCurrentNote();
    return false;
}

float TalvoVoice::nextFilteredMix (const BlockConstants& block, int i, double sineIncrement) noexcept
{
    const auto& bank = *modulationBank;
    const float widthA = juce::jlimit (0.08f, 0.92f, block.widthA + bank.pulseWidthBufferA[(size_t) i]);
    const float widthB = juce::jlimit (0.08f, 0.92f, block.widthB + bank.pulseWidthBufferB[(size_t) i]);
    const float oscA = morphOscillator (phaseA, sineIncrement * block.detuneRatioA, widthA, sawGainA, pulseGainA);
    const float oscB = morphOscillator (phaseB, sineIncrement * block.detuneRatioB, widthB, sawGainB, pulseGainB);

    // At ring 0 oscillator A passes unchanged; at ring 1 it is multiplied by 2 x oscB.
    const float ring = paramPointers->ring->load();
    const float noise = 2.0f * voiceRandom.nextFloat() - 1.0f;
    const float mix = ((2.0f * ring * oscB + (1.0f - ring)) * (oscA * levelGainA) + oscB * levelGainB
                       + noise * noiseGain)
                      * 0.9f;

    return lowPass.process (highPass.process (mix));
}

float TalvoVoice::nextEnvelopeValue (double t) noexcept
{
    switch (stage())
    {
        case AmpStage::Idle:
            return 0.0f;

        case AmpStage::Attack:
            if (t < (double) attackTime)
                return (float) (std::sqrt (t / juce::jmax (0.000001, (double) attackTime)) * (double) peakLevel);

            // The sample that ends the attack already takes the decay value.
            setStage (AmpStage::Decay);
            return decayEnvelopeValue (t);

        case AmpStage::Decay:
            return decayEnvelopeValue (t);

        case AmpStage::Release:
            return releaseStartLevel
                   * std::exp (-(float) (releaseSamples / sampleRate) / juce::jmax (0.001f, releaseTau));
    }
    return 0.0f;
}

float TalvoVoice::shapeOutput (float envelope, float y, double t, const BlockConstants& block) const noexcept
{
    // Bloom: a slow swell after the attack towards 1 + 0.45 x "bloom".
    float bloom = 1.0f;
    if (noteBloom > 0.01f && t > (double) attackTime)
    {
        const float target = 1.0f + 0.45f * noteBloom;
        bloom = target + (1.0f - target) * std::exp (-(float) (t - (double) attackTime) / 0.8f);
    }

    float w = std::tanh (envelope * y * bloom * block.drive) / block.driveNormaliser;

    // The factor 2.2 also raises the level; the clamp keeps it within full scale.
    if (bitLevels > 0)
    {
        const auto levels = (float) bitLevels;
        w = juce::jlimit (-1.0f, 1.0f, std::round (w * 2.2f * levels) / levels);
    }
    return w;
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
                * std::exp (-(float) (t - (double) sweepAttack) / juce::jmax (0.012f, noteSweepDecay / 2.5f));

    return juce::jmin (gMax, (1.0f + 2.5f * smoothedTouchPressure) * sweep);
}
