/*
 * Holds the synthesiser's voice against a slow evaluation of its formulas, then runs the whole
 * processor under a dense performance to look for bad samples and memory allocation.
 * ReferenceModulation produces the shared modulation for a block, and ReferenceVoice turns it into
 * sound through two ReferenceBiquad filters. They carry phases, ramps and random numbers from call
 * to call, so they must get the same blocks and events, in the same order, as the real voice. A
 * second, slightly nudged reference measures how much difference rounding alone can cause.
 * Parameters are read live from the harness's processor, which must outlive the references.
 */
#include "AllocationCounter.h"
#include "VoiceHarness.h"

#include <cmath>
#include <string>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The shared modulation written out sample by sample with the library's double sines.
struct ReferenceModulation
{
    void fill (int numSamples, double rate, float pwm)
    {
        vibrato.assign ((size_t) numSamples, 0.0f);
        // Copying the zeroed vector gives the other four the same length before they are written
        // by index.
        wow = flutter = widthA = widthB = vibrato;

        // One subtraction is enough to wrap, since these slow rates move the phase by a tiny step:
        // 5.4 Hz at 44100 Hz is about 0.0008 radians.
        const auto advance = [rate] (double& phase, double hertz)
        {
            phase += twoPi * hertz / rate;
            if (phase > twoPi)
                phase -= twoPi;
        };

        for (size_t i = 0; i < (size_t) numSamples; ++i)
        {
            // Each sine is read before its phase advances, so the first sample after construction
            // is 0. Advancing first would put the modulation one sample ahead.
            vibrato[i] = (float) std::sin (vibratoPhase);
            advance (vibratoPhase, 5.4);
            // The wow's own rate drifts between 0.53 and 0.97 Hz over about nine seconds. The rate
            // is taken from the slow phase before that phase moves on.
            const double wowRate = 0.75 + 0.22 * std::sin (wowRatePhase);
            wow[i] = (float) std::sin (wowPhase);
            advance (wowPhase, wowRate);
            advance (wowRatePhase, 0.11);
            const double flutterRate = 7.3 + 1.4 * std::sin (flutterRatePhase);
            flutter[i] = (float) std::sin (flutterPhase);
            advance (flutterPhase, flutterRate);
            advance (flutterRatePhase, 0.29);
            // At full pwm the first width swings by 0.22 either way, and the second moves against
            // it by up to 0.176.
            const float x = (float) std::sin (pulseWidthPhase) * pwm * 0.22f;
            widthA[i] = x;
            widthB[i] = -x * 0.8f;
            advance (pulseWidthPhase, 0.6);
        }
    }

    double vibratoPhase = 0.0, wowPhase = 0.0, wowRatePhase = 0.0, flutterPhase = 0.0, flutterRatePhase = 0.0,
           pulseWidthPhase = 0.0;
    std::vector<float> vibrato, wow, flutter, widthA, widthB;
};

// One biquad with its coefficient ramp, as the filter record is described.
struct ReferenceBiquad
{
    // Until the first design these values pass the input through unchanged.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    float steps[5] {};
    int rampRemaining = 0;

    // Computes the target in double, divides it by a0 and stores it as float. It then either jumps
    // there or sets up a ramp of 32 steps. For the low-pass, the feed-forward sum equals 1 + a1 +
    // a2, so a constant signal passes at gain 1; for the high-pass that sum is 0.
    void design (bool highPass, double cutoff, double q, double rate, bool atOnce)
    {
        const double w0 = twoPi * cutoff / rate;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double c = std::cos (w0);
        const double edge = highPass ? 1.0 + c : 1.0 - c;
        const float target[5] { (float) (edge / 2.0 / a0), (float) ((highPass ? -edge : edge) / a0),
                                (float) (edge / 2.0 / a0), (float) (-2.0 * c / a0), (float) ((1.0 - alpha) / a0) };
        float* coefficients[5] { &b0, &b1, &b2, &a1, &a2 };

        for (int k = 0; k < 5; ++k)
        {
            // 0.03125 is 1/32. The step is measured from where the coefficient stands now, not
            // from the previous target, so rounding left by the last ramp is not carried along.
            steps[k] = atOnce ? 0.0f : (target[k] - *coefficients[k]) * 0.03125f;
            if (atOnce)
                *coefficients[k] = target[k];
        }
        rampRemaining = atOnce ? 0 : 32;
        // Jumping to new coefficients also forgets the past signal; a ramp must keep it, or each
        // update would click.
        if (atOnce)
            s1 = s2 = 0.0f;
    }

    float process (float x)
    {
        // The step comes before the sample, so the first sample after a design already uses 1/32
        // of the change and the 32nd reaches the target, apart from rounding.
        if (rampRemaining > 0)
        {
            --rampRemaining;
            float* coefficients[5] { &b0, &b1, &b2, &a1, &a2 };
            for (int k = 0; k < 5; ++k)
                *coefficients[k] += steps[k];
        }
        const float y = b0 * x + s1;
        // The order matters: y needs the old s1, and s1 needs the old s2, so each is updated only
        // after its last use.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The voice evaluated one sample at a time exactly as its formulas read: every power of two, sine,
// exponential and tanh by the library, every value recomputed where the steps say.
class ReferenceVoice
{
public:
    ReferenceVoice (const ParamPointers& parameters, double rate, juce::int64 seed)
        : p (parameters), fs (rate), random (seed)
    {
        // The sub level glides over 20 ms, which is 882 steps at 44100 Hz.
        subLevel.reset ((int) std::floor (fs * 0.02));
    }

    void startNote (int note, float velocity, int slot)
    {
        noteFrequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        noteSamples = 0;
        noteVelocity = velocity;
        phaseA = phaseB = phaseSine = phaseSub = 0.0;
        // A detune of up to 4 cents either way. It takes the note's first random number, ahead of
        // the noise samples, so the seed must be set before the note starts.
        randomDetune = (2.0f * random.nextFloat() - 1.0f) * 4.0f;
        // These envelope settings are fixed for the note, so turning them later affects only new
        // notes. The release time is different: it is read when the note is let go.
        noteAttack = get (p.a);
        noteDecay = get (p.d);
        noteSustain = get (p.s);
        noteSweepAttack = get (p.fA);
        noteSweepDecay = get (p.fD);
        noteBloom = get (p.bloom);
        // Velocity 0.6 and note 60 are neutral. With full touch and tracking, note 84 at velocity
        // 1 gives 2^0.8 times 2^2, about 6.96, which is held at 4.
        cutoffScale = std::min (4.0f, std::exp2 (2.0f * get (p.touch) * (velocity - 0.6f))
                                          * std::exp2 ((float) (note - 60) * get (p.track) / 12.0f));
        stage = AmpStage::Attack;
        ampLevel = 0.0f;
        releaseSamples = 0.0;
        peakLevel = 0.25f + 0.75f * velocity;
        // Harder notes rise faster: the attack setting is scaled by 1.35 at velocity 0 and by 0.65
        // at velocity 1, but never falls below half a millisecond.
        attackTime = std::max (0.0005f, (1.35f - 0.7f * velocity) * noteAttack);
        // Slots 0 to 7 map evenly from -1 to 1, which the wide setting later scales into a place
        // between left and right.
        spreadPosition = 2.0f * (float) slot / 7.0f - 1.0f;
        pressure = smoothedTouchPressure = 0.0f;
        // The smoothed settings start at their present values and the first filter design is
        // applied at once, so a new note does not glide in from the last one.
        smoothedSurface = get (p.surface);
        smoothedDepth = get (p.depth);
        smoothedGlint = get (p.glint);
        filtersPrimed = false;
        subLevel.setCurrentAndTargetValue (get (p.sub) * 0.55f);
        highPass.s1 = highPass.s2 = lowPass.s1 = lowPass.s2 = 0.0f;
        highPass.rampRemaining = lowPass.rampRemaining = 0;
        // Zero forces a filter design before the first sample.
        filterCountdown = 0;
    }

    void stopNote()
    {
        // A note already released or idle is left alone; a second release would restart the decay
        // from its present level.
        if (stage != AmpStage::Attack && stage != AmpStage::Decay)
            return;
        // The fall starts from the last level rendered, so a note let go during a long attack does
        // not jump up to its peak first.
        releaseStartLevel = ampLevel;
        releaseSamples = 0.0;
        // With r = 0.3 the time constant is about 0.086 s, so after r seconds the level is at exp
        // (-3.5), some 3 percent of where it began.
        releaseTau = std::max (0.05f, get (p.r)) / 3.5f;
        stage = AmpStage::Release;
    }

    void setPressure (int value) { pressure = juce::jlimit (0.0f, 1.0f, (float) value / 127.0f); }

    // Adds n samples into left and right; flags the samples whose bit reduction sits on a rounding edge.
    void render (float* left, float* right, int n, const ReferenceModulation& modulation, std::vector<bool>& onEdge)
    {
        if (stage == AmpStage::Idle)
            return;

        subLevel.setTargetValue (get (p.sub) * 0.55f);
        const float halfPi = juce::MathConstants<float>::halfPi;
        // A quarter-circle crossfade: at 0 the saw has gain 0.5 and the pulse none, at 1 the
        // reverse, and the squares of the gains add up to the same sum in between.
        const float sawGainA = 0.5f * std::cos (get (p.waveA) * halfPi);
        const float pulseGainA = 0.5f * std::sin (get (p.waveA) * halfPi);
        const float sawGainB = 0.5f * std::cos (get (p.waveB) * halfPi);
        const float pulseGainB = 0.5f * std::sin (get (p.waveB) * halfPi);
        const float levelGainA = 0.9f * get (p.levA);
        const float levelGainB = (1.0f - 0.5f * get (p.ring)) * 0.7f * get (p.levB);
        const float noiseGain = 0.35f * get (p.noise);
        const float bit = get (p.bit);
        // The number of levels halves for each seventh of the setting: 0.55 gives 2^4.15, rounded
        // to 18, and 1 gives 2. A result of 0 turns the reduction off.
        const int bitLevels = bit <= 0.001f ? 0 : std::max (2, (int) std::round (std::exp2 (8.0f - 7.0f * bit)));
        const float wide = get (p.wide), hullGain = 0.55f * get (p.hull);
        const float song = get (p.song), flutter = get (p.flutter);
        const float detB = get (p.detB), widthA = get (p.widthA), widthB = get (p.widthB);
        const float x = juce::jlimit (-1.0f, 1.0f, wide * spreadPosition);
        // The place becomes an angle from 0 to a quarter turn, so the centre gives both sides
        // about 0.707 and -1 is fully left.
        const float angle = (x + 1.0f) * (juce::MathConstants<float>::pi / 4.0f);
        const float leftGain = std::cos (angle), rightGain = std::sin (angle);

        for (int i = 0; i < n; ++i)
        {
            // The countdown lives in the voice and not in the block, so the filters are redesigned
            // every 32 samples of the note however the rendering is cut up.
            if (filterCountdown <= 0)
            {
                updateFilterCoefficients();
                filterCountdown = 32;
            }
            --filterCountdown;

            const double t = (double) noteSamples / fs;
            // Wow and flutter fade in over the first 30 ms; vibrato waits for 0.25 s and reaches
            // its full depth at 0.95 s.
            const double m = std::min (1.0, t / 0.03);
            const double o = juce::jlimit (0.0, 1.0, (t - 0.25) / 0.7);
            const auto at = (size_t) i;
            const double cents = 38.0 * flutter * modulation.wow[at] * m + 26.0 * song * modulation.vibrato[at] * o
                                 + 9.0 * flutter * modulation.flutter[at] * m;
            // The random detune is added to one oscillator and subtracted from the other, so 4
            // cents move them 8 apart. The sine follows the modulation alone.
            const double dA = noteFrequency * std::exp2 ((cents + randomDetune) / 1200.0) / fs;
            const double dB = noteFrequency * std::exp2 ((detB - randomDetune + cents) / 1200.0) / fs;
            const double dS = noteFrequency * std::exp2 (cents / 1200.0) / fs;

            const float oscA = oscillator (phaseA, dA, juce::jlimit (0.08f, 0.92f, widthA + modulation.widthA[at]),
                                           sawGainA, pulseGainA);
            const float oscB = oscillator (phaseB, dB, juce::jlimit (0.08f, 0.92f, widthB + modulation.widthB[at]),
                                           sawGainB, pulseGainB);
            const auto hull = (float) std::sin (twoPi * phaseSine);
            phaseSine = wrap (phaseSine + dS);

            const float ring = get (p.ring);
            // A number is drawn for every sample even when the noise level is 0, because skipping
            // it would put the random sequence out of step with the voice.
            const float u = random.nextFloat();
            // Without ring both oscillators simply add. At full ring the first is heard only as a
            // product with the second, whose plain level is then halved.
            const float mix = ((2.0f * ring * oscB + (1.0f - ring)) * (oscA * levelGainA) + oscB * levelGainB
                               + (2.0f * u - 1.0f) * noiseGain)
                              * 0.9f;
            // The test for a positive count comes first, since 0 would make the remainder
            // undefined. With 997, samples 996, 1993 and so on are nudged.
            const bool nudge = nudgeEvery > 0 && noteSamples % nudgeEvery == nudgeEvery - 1;
            const float filtered = lowPass.process (highPass.process (nudge ? std::nextafter (mix, 1.0f) : mix));

            const auto sub = (float) std::sin (twoPi * phaseSub);
            // Half the sine's step puts the sub one octave below it.
            phaseSub = wrap (phaseSub + dS * 0.5);
            // The sub level must be advanced exactly once per sample, even when it is 0, to keep
            // its 20 ms glide in time.
            const float y = hull * hullGain + filtered + subLevel.getNextValue() * sub;

            // This call may move the stage from attack to decay, so it is made once per sample and
            // the result kept for a later stopNote.
            const float envelope = envelopeAt (t);
            ampLevel = envelope;

            float bloom = 1.0f;
            // Bloom starts at 1 when the attack ends and approaches 1.45 at full setting; 0.8 s
            // later it has reached about 1.28.
            if (noteBloom > 0.01f && t > attackTime)
            {
                const float target = 1.0f + 0.45f * noteBloom;
                bloom = target + (1.0f - target) * std::exp (-(float) (t - attackTime) / 0.8f);
            }

            const float g = (0.3f * noteVelocity + 0.85f) * 1.65f;
            // Dividing by tanh (g) maps an input of 1 back to 1, so the drive changes the shape
            // without raising that level. At velocity 1, g is 1.8975.
            float w = std::tanh (envelope * y * bloom * g) / std::tanh (g);
            onEdge[at] = false;
            if (bitLevels > 0)
            {
                const float scaled = w * 2.2f * (float) bitLevels;
                // Near a half, a last-bit difference decides which way the rounding goes and the
                // output moves by a whole level. Scaled values such as 7.4995 are therefore
                // flagged for the caller to leave out.
                onEdge[at] = std::abs (scaled - std::floor (scaled) - 0.5f) < 1.0e-3f;
                w = juce::jlimit (-1.0f, 1.0f, std::round (scaled) / (float) bitLevels);
            }

            // A fresh note has no de-click fade pending, so the fade's share is 0 throughout.
            const float fade = stage == AmpStage::Release ? std::min (1.0f, envelope / 0.001f) : 1.0f;
            // In release the fade draws the last stretch to zero: an envelope of 0.0005 halves the
            // output, so ending the note leaves no step.
            left[i] += w * leftGain * fade;
            right[i] += w * rightGain * fade;
            ++noteSamples;

            if (stage == AmpStage::Release)
            {
                // Counting after the sample lets the first released sample keep the level at which
                // the note was let go.
                releaseSamples += 1.0;
                // From a level of 0.85 with r = 0.3 this takes about 1.2 s. The return leaves the
                // rest of the block as it was.
                if (ampLevel < 0.000001f)
                {
                    stage = AmpStage::Idle;
                    return;
                }
            }
        }
    }

    bool isActive() const { return stage != AmpStage::Idle; }

    // One float step added to the filter input every so many samples: what a last-bit difference
    // anywhere before the filters does to the single-precision filters' own rounding.
    int nudgeEvery = 0;

private:
    static float get (const std::atomic<float>* value) { return value->load(); }
    // One subtraction suffices as long as a step is shorter than a whole cycle.
    static double wrap (double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

    // A saw whose jump is smoothed over one step on either side, plus a pulse cut from that saw.
    // At phase 0 the correction is -1, which lifts the saw from -1 to 0, the middle of the jump.
    static float oscillator (double& phase, double d, float width, float sawGain, float pulseGain)
    {
        const double ph = phase;
        double r = 0.0;
        if (ph < d)
            r = 2.0 * (ph / d) - (ph / d) * (ph / d) - 1.0;
        else if (ph > 1.0 - d)
            r = ((ph - 1.0) / d) * ((ph - 1.0) / d) + 2.0 * ((ph - 1.0) / d) + 1.0;
        const auto saw = (float) (2.0 * ph - 1.0 - r);
        // A width of 0.5 compares the saw with 0; the limits 0.08 and 0.92 compare it with about
        // -0.714 and 0.714.
        const float pulse = saw < 1.7f * width - 0.85f ? -0.75f : 0.75f;
        phase = wrap (ph + d);
        return saw * sawGain + pulse * pulseGain;
    }

    float envelopeAt (double t)
    {
        const float sustainLevel = peakLevel * noteSustain;
        // Shared by two stages, so the sample on which the attack ends already takes its value
        // from the decay curve.
        const auto decay = [&]
        {
            const auto since = (float) std::max (0.0, t - attackTime);
            const float tau = std::max (0.01f, noteDecay / 3.0f);
            return sustainLevel + (peakLevel - sustainLevel) * std::exp (-since / tau);
        };

        switch (stage)
        {
            case AmpStage::Attack:
                // The rise follows a square root: a quarter of the way through the attack the
                // level is already half the peak.
                if (t < attackTime)
                    return (float) (std::sqrt (t / std::max (0.000001, (double) attackTime)) * peakLevel);
                stage = AmpStage::Decay;
                return decay();
            case AmpStage::Decay:
                return decay();
            case AmpStage::Release:
                // Release runs on its own counter because its start does not depend on the age of
                // the note.
                return releaseStartLevel * std::exp (-(float) (releaseSamples / fs) / std::max (0.001f, releaseTau));
            case AmpStage::Idle:
                break;
        }
        return 0.0f;
    }

    void updateFilterCoefficients()
    {
        // The share of the remaining distance covered per 32-sample update, for a time constant of
        // 15 ms: about 0.047 at 44100 Hz. It follows the rate, so the smoothing lasts equally long
        // at each one.
        const float c = 1.0f - std::exp (-32.0f / ((float) fs * 0.015f));
        smoothedSurface += (get (p.surface) - smoothedSurface) * c;
        smoothedDepth += (get (p.depth) - smoothedDepth) * c;
        smoothedGlint += (get (p.glint) - smoothedGlint) * c;
        smoothedTouchPressure += (get (p.touch) * pressure - smoothedTouchPressure) * c;

        const double t = (double) noteSamples / fs;
        // The ceiling is 15000 Hz at 44100 Hz, but 9922.5 Hz for the row that runs at 22050 Hz,
        // where the sample rate is the tighter limit.
        const float gMax = std::min (0.45f * (float) fs, 15000.0f);
        const float hMax = std::min (gMax, 14000.0f);
        const float k = smoothedDepth * cutoffScale;
        const float base = k < 60.0f ? 60.0f : std::min (hMax, k);
        const float peak = std::min (gMax, 4.5f * base);
        // For a base of 1000 Hz the sweep peaks at 4500 Hz and settles at 1000 without bloom. Full
        // bloom makes it settle at 4500, so it no longer falls back.
        const float sustain = std::min (hMax, (1.0f + 3.5f * noteBloom) * base);
        const float ta = std::max (0.004f, noteSweepAttack);
        const float sweepTau = std::max (0.012f, noteSweepDecay / 2.5f);
        const float sweep = t < ta ? base + (peak - base) * (float) std::sqrt (t / ta)
                                   : sustain + (peak - sustain) * std::exp (-(float) (t - ta) / sweepTau);
        // Full touch and pressure multiply the cutoff by 3.5; the ceiling is applied again because
        // the product may pass it.
        const float lowCutoff = std::min (gMax, (1.0f + 2.5f * smoothedTouchPressure) * sweep);

        const float fMax = 0.49f * (float) fs;
        // Keeps the cutoff above 10 Hz and below half the sample rate, the range in which the
        // filter formulas hold.
        const auto guard = [fMax] (float cutoff) { return cutoff < 10.0f ? 10.0f : std::min (cutoff, fMax); };
        const float highQ = std::max (0.05f, 0.4f + 3.0f * smoothedGlint);
        const float lowQ = std::max (0.05f, 0.5f + 9.0f * smoothedGlint);
        highPass.design (true, guard (smoothedSurface), highQ, fs, ! filtersPrimed);
        lowPass.design (false, guard (lowCutoff), lowQ, fs, ! filtersPrimed);
        // Set only after both designs, so that both filters jump on the first update and both ramp
        // on later ones.
        filtersPrimed = true;
    }

    const ParamPointers& p;
    double fs;
    juce::Random random;
    double noteFrequency = 440.0;
    float noteVelocity = 0.8f;
    juce::int64 noteSamples = 0;
    double phaseA = 0.0, phaseB = 0.0, phaseSine = 0.0, phaseSub = 0.0;
    float randomDetune = 0.0f, spreadPosition = 0.0f, cutoffScale = 1.0f, pressure = 0.0f;
    float smoothedSurface = 0.0f, smoothedDepth = 0.0f, smoothedGlint = 0.0f, smoothedTouchPressure = 0.0f;
    bool filtersPrimed = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> subLevel;
    float noteAttack = 0.0f, noteDecay = 0.0f, noteSustain = 0.0f;
    float noteSweepAttack = 0.0f, noteSweepDecay = 0.0f, noteBloom = 0.0f;
    float attackTime = 0.0f, peakLevel = 0.0f;
    AmpStage stage = AmpStage::Idle;
    float ampLevel = 0.0f, releaseStartLevel = 0.0f, releaseTau = 0.2f;
    double releaseSamples = 0.0;
    ReferenceBiquad highPass, lowPass;
    int filterCountdown = 0;
};

// One note to compare. The parameters hold real values, not 0 to 1, and those left out keep their
// defaults.
struct Setting
{
    const char* name;
    double rate;
    int note;
    float velocity;
    std::vector<std::pair<const char*, float>> parameters;
    double noteOffAt;  // seconds
};

// Every row sounds for a while, is let go and rings out, rendered in blocks of changing length.
const std::vector<Setting>& settings()
{
    static const std::vector<Setting> rows {
        { "defaults, middle C", 44100.0, 60, 0.8f, {}, 1.2 },
        { "defaults at 48 kHz, soft low note", 48000.0, 36, 0.15f, {}, 1.0 },
        { "defaults at 96 kHz, hard high note", 96000.0, 96, 1.0f, {}, 0.8 },
        { "sub, noise and full resonance", 44100.0, 45, 0.6f,
          { { "sub", 0.8f }, { "noise", 0.6f }, { "glint", 1.0f }, { "surface", 400.0f }, { "depth", 900.0f } }, 1.0 },
        { "wow, flutter and vibrato at full depth", 48000.0, 72, 0.7f,
          { { "flutter", 1.0f }, { "song", 1.0f }, { "detB", 30.0f }, { "pwm", 1.0f } }, 1.5 },
        { "ring modulated pulses", 44100.0, 57, 0.9f,
          { { "ring", 1.0f }, { "waveA", 1.0f }, { "waveB", 0.6f }, { "widthA", 0.1f }, { "widthB", 0.9f }, { "pwm", 1.0f } }, 0.9 },
        { "bit reduction, full width and bloom", 44100.0, 64, 0.5f,
          { { "bit", 0.55f }, { "wide", 1.0f }, { "bloom", 1.0f }, { "a", 0.004f }, { "hull", 1.0f } }, 1.0 },
        { "released in the long attack", 44100.0, 50, 0.3f, { { "a", 2.5f }, { "r", 0.3f }, { "fA", 1.5f } }, 0.4 },
        { "everything loud, deep into the drive", 48000.0, 40, 1.0f,
          { { "levA", 1.0f }, { "levB", 1.0f }, { "hull", 1.0f }, { "sub", 1.0f }, { "s", 1.0f }, { "bloom", 1.0f } }, 1.6 },
        { "no sustain, short decay, key tracking and touch", 22050.0, 84, 1.0f,
          { { "s", 0.0f }, { "d", 0.05f }, { "track", 1.0f }, { "touch", 1.0f }, { "fD", 0.03f } }, 0.7 },
    };
    return rows;
}

} // namespace

TEST (VoiceReference, RendersWithinSinglePrecisionOfTheFormulas)
{
    // The resonant single-precision filters turn a last-bit difference anywhere before them into a
    // rounding noise of their own, up to some 1e-4 at low cutoffs and high rates. A second evaluation
    // of the formulas, nudged by one float step now and then, measures that noise for each row; the
    // voice may differ from the formulas by at most three times as much, and by 1e-6 where it is silent.
    // A wrong term, a lost ramp step or a drifting phase lands orders of magnitude above.
    const int blockSizes[] { 1, 7, 32, 33, 100, 512, 31, 64 };

    for (const auto& row : settings())
    {
        VoiceHarness harness (row.rate, 512);
        for (const auto& [id, value] : row.parameters)
            harness.set (id, value);

        constexpr juce::int64 seed = 1234;
        // Both the seed and the slot have to be settled before play, because starting the note
        // uses them. With all voices free the note goes to voice 0, the one seeded here.
        harness.voice().voiceRandom.setSeed (seed);
        const int slot = harness.processor.voiceSpreadCounter;
        ReferenceVoice reference (harness.processor.paramPointers, row.rate, seed);
        ReferenceVoice nudged (harness.processor.paramPointers, row.rate, seed);
        nudged.nudgeEvery = 997;
        // The references copy settings when a note starts, so this must follow the loop that
        // applies the row's parameters.
        for (auto* formulas : { &reference, &nudged })
            formulas->startNote (row.note, row.velocity, slot);
        auto& voice = harness.play (row.note, row.velocity);

        // Each reference needs its own modulation: filling advances the phases, and a shared one
        // would move twice per block.
        ReferenceModulation modulation, nudgedModulation;
        juce::AudioBuffer<float> voiceOutput, expected, nudgedOutput;
        std::vector<bool> onEdge, nudgedOnEdge;
        float filterNoise = 0.0f, worst = 0.0f;
        juce::String worstAt;
        juce::int64 position = 0;
        const auto noteOff = (juce::int64) (row.noteOffAt * row.rate);
        bool released = false, pressed = false;

        // Runs until both sides are silent, so a voice that ends too early or too late is still
        // compared with the other's output.
        for (int block = 0; reference.isActive() || voice.isVoiceActive(); ++block)
        {
            ASSERT_LT (position, (juce::int64) (12.0 * row.rate)) << row.name << ": the note never ended";
            const int n = blockSizes[block % (int) std::size (blockSizes)];

            // Pressure arrives about halfway to the release. Events are applied only between
            // blocks, at the same point for the voice and both references.
            if (! pressed && position > noteOff / 2)
            {
                voice.aftertouchChanged (100);
                for (auto* formulas : { &reference, &nudged })
                    formulas->setPressure (100);
                pressed = true;
            }
            if (! released && position >= noteOff)
            {
                // The last argument allows the release to ring out instead of cutting the voice
                // off.
                harness.processor.synth.noteOff (1, row.note, 0.0f, true);
                for (auto* formulas : { &reference, &nudged })
                    formulas->stopNote();
                released = true;
            }

            const float pwm = harness.processor.paramPointers.pwm->load();
            const auto renderFormulas = [&] (ReferenceVoice& formulas, ReferenceModulation& shared, juce::AudioBuffer<float>& out,
                                             std::vector<bool>& edges)
            {
                out.setSize (2, n);
                out.clear();
                // Cleared here because render returns early for a finished note and would
                // otherwise leave flags from the previous block.
                edges.assign ((size_t) n, false);
                shared.fill (n, row.rate, pwm);
                formulas.render (out.getWritePointer (0), out.getWritePointer (1), n, shared, edges);
            };
            renderFormulas (reference, modulation, expected, onEdge);
            renderFormulas (nudged, nudgedModulation, nudgedOutput, nudgedOnEdge);
            // The harness also advances the processor's modulation by n samples, keeping it level
            // with the two references.
            voiceOutput = harness.render (voice, n);

            // Samples whose bit reduction sits on a rounding edge may land on either level.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    if (onEdge[(size_t) i] || nudgedOnEdge[(size_t) i])
                        continue;
                    // The noise is gathered over the entire note and judged only at the end, since
                    // the voice's worst sample need not coincide with the nudged reference's.
                    filterNoise = std::max (filterNoise, std::abs (nudgedOutput.getSample (c, i) - expected.getSample (c, i)));
                    const float difference = std::abs (voiceOutput.getSample (c, i) - expected.getSample (c, i));
                    if (difference > worst)
                    {
                        worst = difference;
                        worstAt = "channel " + juce::String (c) + ", sample " + juce::String (position + i)
                                  + ": voice " + juce::String (voiceOutput.getSample (c, i), 9)
                                  + ", formulas " + juce::String (expected.getSample (c, i), 9);
                    }
                }
            position += n;
        }

        EXPECT_TRUE (released) << row.name;
        // Guards against a row in which voice and reference both fall silent before the release,
        // which would compare equal without testing it.
        EXPECT_GT (position, noteOff) << row.name << ": the note sounded until it was let go";

        RecordProperty (row.name, (juce::String ("worst ") + juce::String (worst) + ", filter noise "
                                   + juce::String (filterNoise)).toStdString());
        // A measured noise of 0.00002 allows a difference of 0.00006; with no noise at all the
        // limit is 0.000001.
        EXPECT_LE (worst, std::max (1.0e-6f, 3.0f * filterNoise))
            << row.name << ": the filters' own rounding noise is " << filterNoise << "; worst at " << worstAt;
    }
}

namespace
{
// A held chord under a running line: with every voice taken, each new note steals one.
juce::MidiBuffer performance (juce::int64 blockStart, int numSamples, double rate)
{
    juce::MidiBuffer midi;
    if (blockStart == 0)
        for (int note : { 48, 55, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.7f), 0);

    // A line note starts every 0.1 s and lasts 0.25 s, at 44100 Hz 4410 and 11025 samples, so the
    // line overlaps itself on top of the four held notes.
    const auto step = (juce::int64) (0.1 * rate), length = (juce::int64) (0.25 * rate);
    // The pitch follows from the start time alone: it climbs from 67 to 83 in steps of 2 and
    // repeats after nine notes. The note-off can therefore work out its pitch again without any
    // stored state.
    const auto lineNote = [step] (juce::int64 start) { return 67 + 2 * (int) ((start / step) % 9); };
    // Positions count from the start of the performance, so each event falls on the same sample
    // whatever the block size.
    for (auto at = blockStart; at < blockStart + numSamples; ++at)
    {
        if (at % step == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, lineNote (at), 0.5f), (int) (at - blockStart));
        // Nothing ends before the first length has passed; the first note-off, at sample 11025 for
        // 44100 Hz, belongs to note 67 started at 0.
        if (at >= length && (at - length) % step == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, lineNote (at - length)), (int) (at - blockStart));
    }
    return midi;
}
} // namespace

TEST (VoiceReference, TheWholeChainStaysCleanAndAllocatesNothingAtEveryBenchmarkedBlockSize)
{
    // Without a working counter each count below could be 0 for the wrong reason, so the test
    // stops here.
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    struct Patch { const char* name; std::vector<std::pair<const char*, float>> parameters; };
    const Patch patches[] {
        { "defaults", {} },
        { "everything up", { { "sub", 1.0f }, { "noise", 1.0f }, { "glint", 1.0f }, { "flutter", 1.0f }, { "ring", 1.0f },
                             { "bit", 0.3f }, { "ensemble", 1.0f }, { "reverb", 1.0f }, { "out", 1.0f }, { "bloom", 1.0f } } },
    };

    for (const auto& patch : patches)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int blockSize : { 32, 64, 128, 512, 1024 })
            {
                const auto what = std::string (patch.name) + " at " + std::to_string ((int) rate) + " Hz, blocks of "
                                  + std::to_string (blockSize);
                VoiceHarness harness (rate, blockSize);
                for (const auto& [id, value] : patch.parameters)
                    harness.set (id, value);

                auto& processor = harness.processor;
                juce::AudioBuffer<float> buffer (2, blockSize);
                int fewestVoices = 8;
                const auto blocks = (juce::int64) (1.5 * rate) / blockSize;

                for (juce::int64 block = 0; block < blocks; ++block)
                {
                    // The events are built before counting starts, because filling a MIDI buffer
                    // may itself allocate.
                    auto midi = performance (block * blockSize, blockSize, rate);
                    long allocations = 0;
                    {
                        // The scope holds only the processor's call and the reading of the count,
                        // so the assertions and their messages stay outside it.
                        const AllocationCount count;
                        processor.processBlock (buffer, midi);
                        allocations = count.count();
                    }
                    ASSERT_EQ (allocations, 0) << what << ", block " << block;

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float x = buffer.getSample (c, i);
                            // Subnormal values are refused along with infinities and NaN: they
                            // appear when a recursive filter decays towards zero and can slow the
                            // arithmetic greatly.
                            ASSERT_TRUE (std::isfinite (x) && std::fpclassify (x) != FP_SUBNORMAL)
                                << what << ", block " << block << ", channel " << c << ", sample " << i << ": " << x;
                        }

                    // The first half second is left out, since the line needs time to fill the
                    // voices beside the held chord.
                    if ((double) (block * blockSize) > 0.5 * rate)
                        fewestVoices = std::min (fewestVoices, harness.activeVoices());
                }

                EXPECT_EQ (fewestVoices, 8) << what << ": every voice kept sounding, new notes stealing";
                // Silence would satisfy the sample checks, so the processor must also report a
                // level.
                EXPECT_GT (processor.outputLevel.load(), 0.01f) << what;
            }
}
