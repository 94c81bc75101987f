/*
 * Plays notes on synthesiser voices through a harness and compares both the rendered samples and
 * the voices' own fields with values worked out independently. Tests set parameters, seeds and the
 * spread counter before a note is played, because a voice takes its note values when it starts;
 * they then render, and the sample counts decide which envelope or fade stage is seen. Where two
 * renders are compared, both harnesses are first made deterministic and set alike, so that the one
 * tested difference remains. The two fixtures share set-up: one fixes the envelope times, the
 * other brings a voice to a hard stop and checks the fade that follows.
 */
#include "VoiceHarness.h"

#include <cmath>

namespace
{
// The value of both cos (pi / 4) and sin (pi / 4), the gain of each channel at the centre.
// Dividing a centred render by it gives back the signal before panning.
constexpr float quarterPiGain = 0.70710677f;

// Frequency from the upward zero crossings after a settling time, interpolated between samples.
double measureFrequency (const std::vector<float>& samples, double rate, int skip)
{
    // Positions are fractional sample indices. The first and last crossings are kept, so the
    // result averages over every whole cycle between them and the error of a single crossing is
    // spread thin.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = (size_t) skip + 1; i < samples.size(); ++i)
    {
        // A crossing needs a negative sample followed by one at or above zero. A sample of exactly
        // 0 therefore counts once, as the end of a rise and not as the start of the next.
        if (samples[i - 1] >= 0.0f || samples[i] < 0.0f)
            continue;
        // Linear interpolation: the samples -0.25 and 0.75 give -0.25 / -1.0 = 0.25, a crossing a
        // quarter of the way between them. The divisor cannot be zero, since the first sample is
        // below zero and the second is not.
        const double at = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
        if (crossings++ == 0)
            first = at;
        last = at;
    }
    // N crossings enclose N - 1 cycles. With fewer than two there is no cycle to measure and the
    // result is 0, which centsBetween turns into minus infinity, so a silent render fails the
    // pitch check.
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Positive when "to" is the higher pitch: 440 to 880 gives 1200, 440 to 220 gives -1200.
double centsBetween (double from, double to)
{
    return 1200.0 * std::log2 (to / from);
}
} // namespace

TEST (TalvoSoundTest, TakesEveryNoteAndChannelAndOnlyItsOwnVoices)
{
    TalvoSound sound;
    for (int note : { 0, 60, 127 })
        EXPECT_TRUE (sound.appliesToNote (note)) << note;
    for (int channel : { 1, 10, 16 })
        EXPECT_TRUE (sound.appliesToChannel (channel)) << channel;

    // Accepts the same notes and channels as a catch-all sound, so a refusal by the voice can come
    // from the sound's type alone.
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    VoiceHarness harness;
    // The reference-counted pointers own both sounds, so they outlive the raw pointers handed to
    // the voice.
    juce::SynthesiserSound::Ptr own (new TalvoSound()), other (new OtherSound());
    EXPECT_TRUE (harness.voice().canPlaySound (own.get()));
    EXPECT_FALSE (harness.voice().canPlaySound (other.get()));
}

// Checks the pitch that is heard, measured from the rendered output, while
// OscillatorIncrementsCarryTheDetune checks the phases directly. The hull rows expect no detune,
// and the two soft and hard rows expect the same pitch at either velocity.
TEST (VoicePitch, EachSourceSoundsAtItsPitch)
{
    // Oscillator A sits randomDetune above the note, B "detB" - randomDetune: B - A = "detB" - 2 x randomDetune.
    enum class Source { Hull, OscA, OscB };
    struct Row { const char* name; int note; float velocity; Source source; float detB; juce::int64 seed; };
    const Row rows[] {
        { "69 hull soft", 69, 0.1f, Source::Hull, 7.0f, 1 },
        { "69 hull hard", 69, 1.0f, Source::Hull, 7.0f, 1 },
        { "81 hull", 81, 0.5f, Source::Hull, 7.0f, 1 },
        { "69 A", 69, 0.8f, Source::OscA, 7.0f, 3 },
        { "69 B", 69, 0.8f, Source::OscB, 7.0f, 3 },
        { "69 B detB 0", 69, 0.8f, Source::OscB, 0.0f, 11 },
        { "69 B detB 30", 69, 0.8f, Source::OscB, 30.0f, 12 },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.makeDeterministic();
        harness.set ("detB", row.detB);
        if (row.source != Source::Hull)
        {
            // A bare saw through open, unresonant filters crosses zero upwards once per cycle.
            harness.set ("hull", 0.0f);
            harness.set (row.source == Source::OscA ? "levA" : "levB", 1.0f);
            harness.set (row.source == Source::OscA ? "waveA" : "waveB", 0.0f);
            harness.set ({ { "glint", 0.0f }, { "surface", 20.0f }, { "depth", 10000.0f }, { "fD", 0.03f } });
        }

        // The seed has to be set before the note starts, because the voice draws its detune then.
        harness.voice().voiceRandom.setSeed (row.seed);
        auto& voice = harness.play (row.note, row.velocity);
        // A second generator with the same seed repeats the voice's sequence. This works as long
        // as the detune is the first number the voice draws; an earlier draw added to the note
        // start would break the comparison.
        juce::Random sameSequence (row.seed);
        // Maps a draw from 0 up to but not including 1 to -4 up to 4 cents: 0.75 gives (1.5 - 1) x
        // 4 = 2 cents.
        const float detune = (2.0f * sameSequence.nextFloat() - 1.0f) * 4.0f;
        EXPECT_FLOAT_EQ (voice.randomDetune, detune) << row.name;

        const auto output = channelSamples (harness.render (voice, 44100), 0);
        const double noteHz = 440.0 * std::pow (2.0, (row.note - 69) / 12.0);
        const double offsetCents = row.source == Source::Hull ? 0.0
                                   : row.source == Source::OscA ? (double) detune
                                                                : (double) row.detB - detune;
        // Skips the first quarter of the one-second render so that the attack does not disturb the
        // crossings. About 330 cycles of a 440 Hz note remain, enough for the 0.02 cent tolerance.
        const double measured = measureFrequency (output, 44100.0, 11025);
        EXPECT_NEAR (centsBetween (noteHz, measured), offsetCents, 0.02) << row.name << ": " << measured << " Hz";
    }
}

TEST (VoicePitch, OscillatorIncrementsCarryTheDetune)
{
    // Three spreads and three seeds show that the detune stays within its range and reaches both
    // oscillators with opposite signs.
    for (float detB : { 0.0f, 7.0f, 30.0f })
    {
        for (juce::int64 seed : { 5, 6, 7 })
        {
            VoiceHarness harness;
            harness.makeDeterministic();
            harness.set ("detB", detB);
            harness.voice().voiceRandom.setSeed (seed);
            auto& voice = harness.play (69);
            ASSERT_GE (voice.randomDetune, -4.0f);
            ASSERT_LT (voice.randomDetune, 4.0f);

            harness.render (voice, 1);
            // Both phases started at 0, so after one sample each holds its increment.
            EXPECT_NEAR (centsBetween (440.0 / 44100.0, voice.phaseA), voice.randomDetune, 1.0e-9)
                << "detB " << detB << ", seed " << seed;
            // With "detB" 7 and a detune of 1.5, A sits at +1.5 and B at +5.5 cents, a gap of 7 -
            // 3 = 4.
            EXPECT_NEAR (centsBetween (voice.phaseA, voice.phaseB), detB - 2.0 * voice.randomDetune, 1.0e-9)
                << "detB " << detB << ", seed " << seed;
        }
    }
}

TEST (VoicePitch, PitchBendAndControllersLeaveTheSoundAlone)
{
    VoiceHarness plain, moved;
    juce::MidiBuffer noteOnly, withWheel;
    for (auto* harness : { &plain, &moved })
        harness->makeDeterministic();
    noteOnly.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    withWheel.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    // 16383 is the top of the 14-bit wheel range, so any bend at all would show up clearly in the
    // comparison.
    withWheel.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 10);
    withWheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 20);
    withWheel.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 30);

    const auto expected = plain.renderAll (2048, noteOnly);
    const auto actual = moved.renderAll (2048, withWheel);
    // Two silent buffers would also be equal, so the reference has to contain sound before the
    // sample-by-sample comparison means anything.
    ASSERT_GT (expected.getMagnitude (0, 2048), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << c << ", " << i;
}

TEST (VoiceNoteStart, CutoffScaleFollowsKeyAndVelocity)
{
    struct Row { int note; float velocity; float track; float touch; float expected; };
    // The rows fit 2^(track x (note - 60) / 12) x 2^(2 x touch x (velocity - 0.6)), capped at 4.
    // Note 60 at velocity 0.6 is the neutral point. Note 0 at velocity 0 with both amounts full
    // gives 2^-5 x 2^-1.2 = 0.0136; note 96 at velocity 1 would give 8 x 1.74 = 13.9 and is held
    // at 4, while note 84 reaches 4 exactly.
    const Row rows[] {
        { 60, 0.6f, 0.5f, 0.0f, 1.0f },
        { 60, 0.6f, 0.5f, 0.5f, 1.0f },
        { 60, 0.6f, 0.5f, 1.0f, 1.0f },
        { 72, 0.6f, 1.0f, 0.5f, 2.0f },
        { 48, 0.6f, 1.0f, 0.0f, 0.5f },
        { 36, 0.6f, 0.5f, 1.0f, 0.5f },
        { 60, 1.0f, 0.0f, 1.0f, 1.7411011f },
        { 60, 0.0f, 0.0f, 1.0f, 0.43527528f },
        { 60, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0, 0.0f, 1.0f, 1.0f, 0.0136023525f },
        { 96, 1.0f, 1.0f, 1.0f, 4.0f },
        { 84, 0.6f, 1.0f, 0.0f, 4.0f },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.set ("track", row.track);
        harness.set ("touch", row.touch);
        const auto& voice = harness.play (row.note, row.velocity);
        // The tolerance scales with the expected value, so the small result of the lowest note is
        // checked as strictly as the large ones.
        EXPECT_NEAR (voice.cutoffScale, row.expected, row.expected * 1.0e-6f)
            << "note " << row.note << ", velocity " << row.velocity << ", track " << row.track << ", touch " << row.touch;
    }
}

TEST (VoiceNoteStart, LaterParameterChangesLeaveTheNoteAlone)
{
    VoiceHarness harness;
    harness.set ({ { "a", 0.5f }, { "d", 1.0f }, { "s", 0.25f }, { "fA", 0.2f }, { "fD", 2.0f }, { "bloom", 0.9f } });
    // A reference to the live voice, not a copy: the fields read further down show its state after
    // the parameters have changed.
    const auto& voice = harness.play (60, 1.0f);

    for (auto* id : { "a", "d", "s", "fA", "fD", "bloom" })
        harness.set (id, 0.1f);

    // The order has to match the expected array below, since the two are compared by index.
    const float taken[] { voice.noteAttack, voice.noteDecay, voice.noteSustain,
                          voice.noteSweepAttack, voice.noteSweepDecay, voice.noteBloom };
    const float expected[] { 0.5f, 1.0f, 0.25f, 0.2f, 2.0f, 0.9f };
    for (size_t k = 0; k < std::size (taken); ++k)
        EXPECT_NEAR (taken[k], expected[k], 1.0e-6f) << k;
    // Full velocity gives a peak of 0.25 + 0.75 x 1 = 1 and shortens the attack by 1.35 - 0.7 x 1
    // = 0.65.
    EXPECT_FLOAT_EQ (voice.peakLevel, 1.0f);
    EXPECT_FLOAT_EQ (voice.attackTime, 0.65f * 0.5f);
}

TEST (VoicePressure, MidiValuesAreClampedToTheUnitRange)
{
    struct Row { int value; float expected; };
    // Values are divided by 127 and limited to 0 to 1, so 128 gives 1 and not 1.0079, and -20
    // gives 0 and not a negative pressure.
    const Row rows[] { { -20, 0.0f }, { 0, 0.0f }, { 1, 1.0f / 127.0f }, { 64, 64.0f / 127.0f },
                       { 127, 1.0f }, { 128, 1.0f }, { 1000, 1.0f } };

    VoiceHarness harness;
    auto& voice = harness.play (60);
    for (const auto& row : rows)
    {
        voice.aftertouchChanged (row.value);
        EXPECT_FLOAT_EQ (voice.pressure, row.expected) << "aftertouch " << row.value;
        // Both kinds of pressure write the same field, so the later message wins.
        voice.channelPressureChanged (row.value);
        EXPECT_FLOAT_EQ (voice.pressure, row.expected) << "channel pressure " << row.value;
    }

    // The first voice still holds note 60, so this note goes to the second one, which has to start
    // without the pressure left on the first.
    harness.play (62);
    EXPECT_EQ (harness.voice (1).pressure, 0.0f);
}

TEST (VoicePressure, ReachesTheVoicesThatTheMessageNames)
{
    VoiceHarness harness;
    juce::MidiBuffer midi;
    // Free voices are taken in order, so notes 60, 64 and 67 land on voices 0, 1 and 2. The third
    // is on channel 2 to show that channel messages are told apart.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 67, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 64, 127), 40);
    harness.renderAll (64, midi);

    const float afterPolyphonic[] { harness.voice (0).pressure, harness.voice (1).pressure, harness.voice (2).pressure };
    EXPECT_EQ (afterPolyphonic[0], 0.0f);
    EXPECT_EQ (afterPolyphonic[1], 1.0f);
    EXPECT_EQ (afterPolyphonic[2], 0.0f);

    // Channel pressure reaches both voices on channel 1 and replaces the full pressure that voice
    // 1 got from its own aftertouch message. Voice 2 listens to channel 2 and stays at 0.
    juce::MidiBuffer channel;
    channel.addEvent (juce::MidiMessage::channelPressureChange (1, 32), 0);
    harness.renderAll (64, channel);
    EXPECT_FLOAT_EQ (harness.voice (0).pressure, 32.0f / 127.0f);
    EXPECT_FLOAT_EQ (harness.voice (1).pressure, 32.0f / 127.0f);
    EXPECT_EQ (harness.voice (2).pressure, 0.0f);
}

TEST (VoiceBlockGains, FollowTheParameters)
{
    // The member pointer lets a single loop check a different gain field in each row.
    struct Row { const char* id; float value; float TalvoVoice::*field; float expected; };
    // The two wave gains are an equal-power crossfade scaled by 0.5: halfway, both are 0.5 x cos
    // (pi / 4) = 0.3536, and at either end one is 0.5 and the other 0.
    const Row rows[] {
        { "waveA", 0.0f, &TalvoVoice::sawGainA, 0.5f },
        { "waveA", 0.0f, &TalvoVoice::pulseGainA, 0.0f },
        { "waveA", 0.5f, &TalvoVoice::sawGainA, 0.35355338f },
        { "waveA", 0.5f, &TalvoVoice::pulseGainA, 0.35355338f },
        { "waveB", 1.0f, &TalvoVoice::pulseGainB, 0.5f },
        { "waveB", 1.0f, &TalvoVoice::sawGainB, 0.0f },
        { "levA", 1.0f, &TalvoVoice::levelGainA, 0.9f },
        { "noise", 1.0f, &TalvoVoice::noiseGain, 0.35f },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.set (row.id, row.value);
        auto& voice = harness.play (60);
        // Rendering a single sample is enough to have the gains worked out from the parameters.
        harness.render (voice, 1);
        EXPECT_NEAR (voice.*(row.field), row.expected, 1.0e-7f) << row.id << " " << row.value;
    }

    // Full ring modulation halves oscillator B's own path.
    for (const auto& [ring, expected] : { std::pair { 0.0f, 0.7f }, std::pair { 1.0f, 0.35f } })
    {
        VoiceHarness harness;
        harness.set ("levB", 1.0f);
        harness.set ("ring", ring);
        auto& voice = harness.play (60);
        harness.render (voice, 1);
        EXPECT_NEAR (voice.levelGainB, expected, 1.0e-7f) << "ring " << ring;
    }
}

TEST (VoiceBitReduction, LevelsFollowTheAmount)
{
    struct Row { float bit; int levels; };
    // Amounts up to 0.001 give 0 levels, which means no quantising. Above that the rows fit 2^(8 -
    // 7 x bit), rounded: 0.5 gives 2^4.5 = 22.6, so 23, and 1 gives 2. The pair 0.001 and 0.0011
    // pins the switch-on point.
    const Row rows[] { { 0.0f, 0 }, { 0.001f, 0 }, { 0.0011f, 255 }, { 0.01f, 244 }, { 0.5f, 23 },
                       { 0.9f, 3 }, { 0.95f, 3 }, { 0.99f, 2 }, { 1.0f, 2 } };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.set ("bit", row.bit);
        auto& voice = harness.play (60);
        harness.render (voice, 1);
        EXPECT_EQ (voice.bitLevels, row.levels) << "bit " << row.bit;
    }
}

TEST (VoiceBitReduction, QuantisesTheDrivenSignal)
{
    VoiceHarness off, threshold, coarse;
    for (auto* harness : { &off, &threshold, &coarse })
    {
        harness->makeDeterministic();
        harness->set ("wide", 0.0f);
        harness->set ("hull", 1.0f);
    }
    threshold.set ("bit", 0.001f);
    coarse.set ("bit", 1.0f);

    const auto clean = channelSamples (off.render (off.play (60), 4096), 0);
    const auto atThreshold = channelSamples (threshold.render (threshold.play (60), 4096), 0);
    const auto quantised = channelSamples (coarse.render (coarse.play (60), 4096), 0);

    // Exact equality, because an amount at the threshold has to bypass the quantiser and not
    // merely use very fine steps.
    EXPECT_EQ (atThreshold, clean);

    // Two levels: round (w x 2.2 x 2) / 2 clamped to full scale, then the centre pan.
    int loud = 0;
    for (size_t i = 0; i < quantised.size(); ++i)
    {
        // Taking the pan gain off first matters, since the rounding acts on the signal before it
        // is panned.
        const float w = quantised[i] / quarterPiGain;
        // A signal of 0.1 gives 0.44, which rounds to 0; 0.2 gives 0.88, so 1 / 2 = 0.5; 0.35
        // gives 1.54, so 2 / 2 = 1. Larger signals would pass 1 and are clamped.
        const float expected = juce::jlimit (-1.0f, 1.0f, std::round (clean[i] / quarterPiGain * 4.4f) / 2.0f);
        ASSERT_NEAR (w, expected, 1.0e-5f) << i;
        loud += std::abs (expected) == 1.0f ? 1 : 0;
    }
    // Makes sure the note is loud enough to reach full scale often; a quiet one would round to 0
    // throughout and prove little.
    EXPECT_GT (loud, 100);
}

TEST (VoiceStereo, NineNotesTakeTheSlotsInTurn)
{
    VoiceHarness harness;
    // Slot k sits at -1 + 2k / 7, so eight slots run evenly from full left to full right and the
    // ninth note starts again at -1.
    const float expected[] { -1.0f, -5.0f / 7.0f, -3.0f / 7.0f, -1.0f / 7.0f, 1.0f / 7.0f,
                             3.0f / 7.0f, 5.0f / 7.0f, 1.0f, -1.0f };

    for (int k = 0; k < 9; ++k)
    {
        const auto& voice = harness.play (60 + k);
        EXPECT_NEAR (voice.spreadPosition, expected[k], 1.0e-6f) << "note " << k;
        // The counter belongs to the processor and has already moved on when the note has started.
        // It wraps at 8, so after the ninth note it reads 1.
        EXPECT_EQ (harness.processor.voiceSpreadCounter, (k + 1) % 8) << "note " << k;
    }
}

TEST (VoiceStereo, ConstantPowerPanFromTheSlot)
{
    // The centre render gives the unpanned signal w = L / cos (pi / 4).
    VoiceHarness centre;
    centre.makeDeterministic();
    centre.set ("wide", 0.0f);
    const auto unpanned = centre.render (centre.play (67), 2048);

    // The pan angle is (1 + wide x position) x pi / 4, with cosine for the left gain and sine for
    // the right. Slot 5 at full width sits at 3/7, which gives 10/7 x pi / 4, written here as 20/7
    // x pi / 8. At zero width the slot makes no difference.
    struct Row { float wide; int slot; float leftGain; float rightGain; };
    const float eighthPi = juce::MathConstants<float>::pi / 8.0f;
    const Row rows[] {
        { 0.0f, 0, quarterPiGain, quarterPiGain },
        { 0.0f, 7, quarterPiGain, quarterPiGain },
        { 1.0f, 0, 1.0f, 0.0f },
        { 1.0f, 7, 0.0f, 1.0f },
        { 0.5f, 0, std::cos (eighthPi), std::sin (eighthPi) },
        { 1.0f, 5, std::cos (20.0f / 7.0f * eighthPi), std::sin (20.0f / 7.0f * eighthPi) },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.makeDeterministic();
        harness.set ("wide", row.wide);
        // Must come before the note, which takes its slot from the counter when it starts.
        harness.processor.voiceSpreadCounter = row.slot;
        const auto panned = harness.render (harness.play (67), 2048);

        for (int i = 0; i < 2048; ++i)
        {
            const float w = unpanned.getSample (0, i) / quarterPiGain;
            ASSERT_NEAR (panned.getSample (0, i), w * row.leftGain, 1.0e-6f) << "wide " << row.wide << ", slot " << row.slot << ", " << i;
            ASSERT_NEAR (panned.getSample (1, i), w * row.rightGain, 1.0e-6f) << "wide " << row.wide << ", slot " << row.slot << ", " << i;
        }
        // Full left can be checked for exact silence because sin (0) is exactly 0. At full right
        // the cosine of a rounded pi / 2 leaves a tiny residue, so that row relies on the
        // tolerance above.
        if (row.rightGain == 0.0f)
        {
            EXPECT_EQ (panned.getMagnitude (1, 0, 2048), 0.0f) << "fully left";
        }
    }
    EXPECT_GT (unpanned.getMagnitude (0, 2048), 0.1f);
}

TEST (VoiceStereo, OneChannelTakesBothSidesButOnlyTheLeftFade)
{
    VoiceHarness stereo, mono;
    for (auto* harness : { &stereo, &mono })
    {
        harness->makeDeterministic();
        harness->set ("wide", 1.0f);
        // Slot 2 lies at -3/7, off centre but not at the edge, so both channels carry sound at
        // different levels and a mix-up of the two would be noticed.
        harness->processor.voiceSpreadCounter = 2;
    }

    auto& stereoVoice = stereo.play (60);
    auto& monoVoice = mono.play (60);
    const auto both = stereo.render (stereoVoice, 1024, 2);
    const auto single = mono.render (monoVoice, 1024, 1);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (single.getSample (0, i), both.getSample (0, i) + both.getSample (1, i)) << i;

    // A hard stop, without tail-off, starts the short fade of the last output sample.
    stereoVoice.stopNote (0.0f, false);
    monoVoice.stopNote (0.0f, false);
    const auto stereoFade = stereo.render (stereoVoice, 300, 2);
    const auto monoFade = mono.render (monoVoice, 300, 1);
    // The right channel has a fade of its own, so the equality below really shows that the mono
    // output leaves it out.
    ASSERT_NE (stereoFade.getSample (1, 0), 0.0f);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (monoFade.getSample (0, i), stereoFade.getSample (0, i)) << i;
}

TEST (VoiceStealing, ANinthNoteTakesASoundingVoice)
{
    VoiceHarness harness;
    juce::MidiBuffer chord;
    for (int k = 0; k < 8; ++k)
        chord.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * k, 0.8f), k);
    harness.renderAll (512, chord);
    ASSERT_EQ (harness.activeVoices(), 8);

    // Taken before the ninth note, because which voice will be stolen is not known yet and the
    // steal is checked against the sample that voice last put out.
    std::vector<float> heldLeft;
    for (auto* voice : harness.processor.voiceList)
        heldLeft.push_back (voice->lastLeft);

    harness.processor.synth.noteOn (1, 90, 0.8f);

    EXPECT_EQ (harness.activeVoices(), 8);
    int takers = 0;
    for (size_t v = 0; v < harness.processor.voiceList.size(); ++v)
    {
        const auto& voice = *harness.processor.voiceList[v];
        if (voice.getCurrentlyPlayingNote() != 90)
            continue;
        // No sample has been rendered since the steal, so the fade still has its full length to
        // go.
        ++takers;
        // The stolen note fades out under the new one.
        EXPECT_EQ (voice.declickRemaining, voice.declickLength);
        EXPECT_EQ (voice.declickLeft, heldLeft[v]);
        EXPECT_NE (voice.declickLeft, 0.0f);
    }
    // The number of sounding voices stays at eight either way, so this count is what shows that
    // the new note started, and on one voice alone.
    EXPECT_EQ (takers, 1);
}

TEST (VoicePedals, SustainHoldsTheNoteThroughTheFramework)
{
    VoiceHarness harness;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    harness.renderAll (4096, midi);
    // The synthesiser keeps the note-off back while the pedal is down, so the voice is still in
    // Decay, the stage that also covers the held sustain level.
    EXPECT_EQ (harness.voice().ampStage.load(), AmpStage::Decay);

    juce::MidiBuffer release;
    // Lifting the pedal delivers the withheld note-off.
    release.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    harness.renderAll (64, release);
    EXPECT_EQ (harness.voice().ampStage.load(), AmpStage::Release);
}

// Each test gets a fresh fixture and so a fresh harness. The envelope values are set before any
// note because a playing note keeps the ones it started with.
struct VoiceEnvelope : public ::testing::Test
{
    void SetUp() override
    {
        harness.makeDeterministic();
        harness.set ({ { "a", 0.1f }, { "d", 0.3f }, { "s", 0.5f }, { "r", 0.05f } });
    }

    // One sample at a time, so that each envelope step can be seen.
    void step (TalvoVoice& voice, int count = 1)
    {
        for (int k = 0; k < count; ++k)
            harness.render (voice, scratch, 0, 1);
    }

    VoiceHarness harness;
    // Just somewhere to render to: the tests that step look at the voice's fields and not at these
    // samples.
    juce::AudioBuffer<float> scratch { 2, 1 };
};

TEST_F (VoiceEnvelope, AttackTurnsIntoDecayInTheSameSample)
{
    auto& voice = harness.play (60, 0.5f);
    // Velocity 0.5 gives an attack of (1.35 - 0.35) x 0.1 = 0.1 s and a peak of 0.25 + 0.375 =
    // 0.625.
    const double attackTime = (1.35 - 0.7 * 0.5) * 0.1;
    const double peak = 0.25 + 0.75 * 0.5;
    EXPECT_NEAR (voice.attackTime, attackTime, 1.0e-7);

    while (voice.ampStage.load() == AmpStage::Attack)
    {
        // Read before the step, since rendering advances the sample count: the level of a sample
        // belongs to the count it started with.
        const double t = (double) voice.noteSamples / 44100.0;
        step (voice);
        if (voice.ampStage.load() == AmpStage::Attack)
        {
            // The attack follows a square root, so a quarter of the way through the level is
            // already half the peak.
            ASSERT_NEAR (voice.ampLevel, std::sqrt (t / attackTime) * peak, 1.0e-6) << "t " << t;
        }
        else
        {
            EXPECT_GE (t, attackTime);
        }
    }

    // The count has moved past the sample that switched stage, so that sample is one back and the
    // last attack sample two back. The latter has to lie inside the attack, or the switch came
    // late.
    const double t = (double) (voice.noteSamples - 1) / 44100.0;
    // The decay falls from the peak to sustain x peak with a time constant of 0.1 s, counted from
    // the exact end of the attack and not from the sample that noticed it.
    const double decay = 0.5 * peak + 0.5 * peak * std::exp (-(t - attackTime) / 0.1);
    EXPECT_EQ (voice.ampStage.load(), AmpStage::Decay);
    EXPECT_LT ((double) (voice.noteSamples - 2) / 44100.0, attackTime);
    EXPECT_NEAR (voice.ampLevel, decay, 1.0e-6);
    EXPECT_NEAR (voice.ampLevel, peak, 1.0e-3);

    // One second is ten time constants, which leaves about 0.00001 above the sustain level of
    // 0.3125.
    step (voice, 44100);
    EXPECT_NEAR (voice.ampLevel, 0.5 * peak, 1.0e-4) << "settles at the sustain level";
}

TEST_F (VoiceEnvelope, ReleaseStartsFromTheCurrentLevelAndIgnoresASecondNoteOff)
{
    auto& voice = harness.play (60, 0.8f);
    // At velocity 0.8 the attack lasts 0.079 s, about 3484 samples, so the note-off below arrives
    // partway up, and the release has to start from that level and not from the peak.
    step (voice, 1000);
    ASSERT_EQ (voice.ampStage.load(), AmpStage::Attack);
    const float level = voice.ampLevel;

    voice.stopNote (0.0f, true);
    EXPECT_EQ (voice.ampStage.load(), AmpStage::Release);
    EXPECT_EQ (voice.releaseStartLevel, level);
    EXPECT_FLOAT_EQ (voice.releaseTau, 0.05f / 3.5f);

    // The first release sample has an elapsed time of 0 and repeats the level, which avoids a
    // jump. The 99 steps after it bring the elapsed time to 99 samples.
    step (voice);
    EXPECT_EQ (voice.ampLevel, level) << "no step at the note-off";
    step (voice, 99);
    EXPECT_NEAR (voice.ampLevel, level * std::exp (-(99.0 / 44100.0) / (0.05 / 3.5)), 1.0e-6);

    // A much longer release time makes a restart by the second note-off visible: it would change
    // the time constant as well as the start level and sample count.
    harness.set ("r", 6.0f);
    const auto samples = voice.releaseSamples;
    voice.stopNote (0.0f, true);
    EXPECT_EQ (voice.ampStage.load(), AmpStage::Release);
    EXPECT_EQ (voice.releaseStartLevel, level);
    EXPECT_EQ (voice.releaseSamples, samples);
    EXPECT_FLOAT_EQ (voice.releaseTau, 0.05f / 3.5f);
}

TEST_F (VoiceEnvelope, ANoteEndsBelowTheSilenceLevelAndAddsNothingMore)
{
    auto& voice = harness.play (60, 0.8f);
    harness.render (voice, 4410);
    harness.processor.synth.noteOff (1, 60, 0.0f, true);
    ASSERT_TRUE (voice.isVoiceActive());

    // With a time constant of 0.05 / 3.5 s the level drops below one millionth after roughly 0.2
    // s, well inside this one-second render.
    const auto tail = harness.render (voice, 44100);
    EXPECT_FALSE (voice.isVoiceActive());
    EXPECT_EQ (voice.getCurrentlyPlayingNote(), -1);
    EXPECT_LT (voice.ampLevel, 0.000001f);

    int lastSounding = -1;
    for (int i = 0; i < tail.getNumSamples(); ++i)
        if (tail.getSample (0, i) != 0.0f || tail.getSample (1, i) != 0.0f)
            lastSounding = i;
    ASSERT_GT (lastSounding, 0);
    // The count includes the sample on which the level fell below the limit, and that sample is
    // still written before the voice is freed.
    EXPECT_EQ (lastSounding, (int) voice.releaseSamples - 1) << "the ending sample is the last one added";
    EXPECT_LT (lastSounding, 44100 / 2);

    const auto after = harness.render (voice, 512);
    EXPECT_EQ (after.getMagnitude (0, 512), 0.0f);
}

TEST_F (VoiceEnvelope, ZeroSustainHoldsTheVoiceUntilNoteOff)
{
    harness.set ("s", 0.0f);
    harness.set ("d", 0.03f);
    auto& voice = harness.play (60);
    // Two seconds take the level far below the silence limit. The voice has to stay alive all the
    // same, because that limit ends a release and not a decay: the key is still held.
    harness.render (voice, 88200);

    EXPECT_TRUE (voice.isVoiceActive());
    EXPECT_EQ (voice.ampStage.load(), AmpStage::Decay);
    EXPECT_LT (voice.ampLevel, 0.000001f);

    harness.processor.synth.noteOff (1, 60, 0.0f, true);
    // The release starts below the limit already, so a few samples are enough to free the voice.
    harness.render (voice, 16);
    EXPECT_FALSE (voice.isVoiceActive());
}

TEST_F (VoiceEnvelope, AHardStopFreesTheVoiceAtOnce)
{
    for (const auto stage : { AmpStage::Attack, AmpStage::Decay, AmpStage::Release })
    {
        auto& voice = harness.play (60);
        // The longest possible attack here is 0.135 s, about 5954 samples, so 8000 steps reach the
        // decay at any velocity.
        step (voice, stage == AmpStage::Attack ? 10 : 8000);
        if (stage == AmpStage::Release)
            voice.stopNote (0.0f, true);
        ASSERT_EQ (voice.ampStage.load(), stage);

        voice.stopNote (0.0f, false);
        EXPECT_FALSE (voice.isVoiceActive()) << (int) stage;
        EXPECT_EQ (voice.getCurrentlyPlayingNote(), -1) << (int) stage;
        voice.stopNote (0.0f, true);
        EXPECT_EQ (voice.ampStage.load(), AmpStage::Idle) << "a note-off does not wake an idle voice";
        // Lets the fade from the hard stop run out before the next stage is tried.
        harness.render (voice, 1000);
    }
}

struct VoiceDeclick : public ::testing::Test
{
    // A sounding note, hard-stopped: returns the held left and right samples.
    std::pair<float, float> soundAndStop (VoiceHarness& harness, TalvoVoice*& voice)
    {
        harness.makeDeterministic();
        // Half width keeps the pan angle between pi / 8 and 3 pi / 8, so both channels carry sound
        // whatever the slot.
        harness.set ("wide", 0.5f);
        voice = &harness.play (64, 1.0f);
        harness.render (*voice, 3000);
        // These are the samples the fade starts from, so they are read before the stop.
        const std::pair held { voice->lastLeft, voice->lastRight };
        EXPECT_GT (std::abs (held.first), 0.01f);
        EXPECT_GT (std::abs (held.second), 0.01f);
        voice->stopNote (0.0f, false);
        return held;
    }

    // Expects a linear fade whose first sample is the full held value: with a length of 220,
    // sample 110 is half of it, sample 219 is 1/220, and zeros follow.
    static void expectRamp (const std::vector<float>& samples, size_t from, float held, int length, const char* what)
    {
        for (int k = 0; k < length; ++k)
            ASSERT_EQ (samples[from + (size_t) k], (float) (length - k) / (float) length * held) << what << ", sample " << k;
        for (size_t k = from + (size_t) length; k < samples.size(); ++k)
            ASSERT_EQ (samples[k], 0.0f) << what << ", after the fade at " << k;
    }
};

TEST_F (VoiceDeclick, FadesTheHeldSampleOutOverTheFadeLength)
{
    struct Row { double rate; int length; };
    // The fade lasts 5 ms in whole samples: 44100 x 0.005 = 220.5 gives 220, and 22050 gives 110.
    for (const auto& row : { Row { 44100.0, 220 }, Row { 48000.0, 240 }, Row { 96000.0, 480 }, Row { 22050.0, 110 } })
    {
        VoiceHarness harness (row.rate);
        TalvoVoice* voice = nullptr;
        const auto [left, right] = soundAndStop (harness, voice);
        ASSERT_EQ (voice->declickLength, row.length);
        EXPECT_FALSE (voice->isVoiceActive());

        const auto fade = harness.render (*voice, row.length + 50);
        // A named string, so that the raw character pointer passed on stays valid through both
        // checks.
        const auto what = juce::String (row.rate) + " Hz";
        expectRamp (channelSamples (fade, 0), 0, left, row.length, what.toRawUTF8());
        expectRamp (channelSamples (fade, 1), 0, right, row.length, what.toRawUTF8());
    }
}

TEST_F (VoiceDeclick, ANewNoteFadesInUnderTheHeldSample)
{
    VoiceHarness harness, fresh;
    TalvoVoice* voice = nullptr;
    const auto [left, right] = soundAndStop (harness, voice);

    fresh.makeDeterministic();
    fresh.set ("wide", 0.5f);
    // Both notes need the same slot, or their pan gains would differ; the first harness has
    // already used one up.
    harness.processor.voiceSpreadCounter = fresh.processor.voiceSpreadCounter = 3;
    // Started directly on the voice to be certain that the new note meets the pending fade. 8192
    // is the wheel's centre position.
    voice->startNote (72, 0.7f, nullptr, 8192);
    auto& reference = fresh.play (72, 0.7f);
    ASSERT_EQ (voice->declickRemaining, 220) << "a new note leaves the fade running";

    const auto mixed = harness.render (*voice, 400);
    const auto alone = fresh.render (reference, 400);
    for (int i = 0; i < 400; ++i)
    {
        // A crossfade and not a plain sum: the first sample is the held value alone, sample 110 is
        // half of each, and from sample 220 the new note stands alone.
        const float share = i < 220 ? (float) (220 - i) / 220.0f : 0.0f;
        ASSERT_NEAR (mixed.getSample (0, i), alone.getSample (0, i) * (1.0f - share) + share * left, 1.0e-6f) << i;
        ASSERT_NEAR (mixed.getSample (1, i), alone.getSample (1, i) * (1.0f - share) + share * right, 1.0e-6f) << i;
    }
}

TEST_F (VoiceDeclick, AFadeInShortSubBlocksStaysInsideEachAndCarriesOn)
{
    VoiceHarness harness;
    TalvoVoice* voice = nullptr;
    const auto held = soundAndStop (harness, voice).first;

    // 32-sample calls at scattered positions of a larger block, as the synthesiser splits it at events.
    std::vector<float> joined;
    // Nine calls give 288 samples, so the fade of 220 ends inside the seventh call and the rest
    // have to be silent. Starts stay below 480, which keeps each range within the block.
    for (int call = 0; call < 9; ++call)
    {
        const int start = (call * 97) % 480;
        juce::AudioBuffer<float> block (2, 512);
        // Starting from zeros, any other value outside the range can only have been written by the
        // voice.
        block.clear();
        harness.render (*voice, block, start, 32);
        for (int i = 0; i < 512; ++i)
        {
            if (i >= start && i < start + 32)
                joined.push_back (block.getSample (0, i));
            else
                ASSERT_EQ (block.getSample (0, i), 0.0f) << "call " << call << " wrote outside its range at " << i;
        }
    }
    expectRamp (joined, 0, held, 220, "joined sub-blocks");
}

TEST_F (VoiceDeclick, ARateDropNeverFadesFromAboveTheHeldSample)
{
    struct Row { double from; double to; int length; };
    for (const auto& row : { Row { 96000.0, 44100.0, 220 }, Row { 48000.0, 44100.0, 220 }, Row { 192000.0, 22050.0, 110 } })
    {
        VoiceHarness harness (row.from);
        harness.makeDeterministic();
        auto& voice = harness.play (64, 1.0f);
        harness.render (voice, 3000);
        // Read before the rate change, which stops the voice.
        const float held = voice.lastLeft;
        ASSERT_GT (std::abs (held), 0.01f);

        // The synthesiser stops the voice with the old fade length, then the new one is set.
        harness.prepare (row.to, 512);
        EXPECT_FALSE (voice.isVoiceActive());

        const auto fade = harness.render (voice, row.length + 20);
        const auto what = juce::String (row.from) + " to " + juce::String (row.to);
        EXPECT_LE (voice.declickRemaining, voice.declickLength) << what;
        expectRamp (channelSamples (fade, 0), 0, held, row.length, what.toRawUTF8());
    }
}

TEST_F (VoiceDeclick, ARateChangeNeverReplaysAFinishedFade)
{
    VoiceHarness harness;
    TalvoVoice* voice = nullptr;
    soundAndStop (harness, voice);
    // The fade takes 220 samples, so it is finished here and the last output is 0.
    harness.render (*voice, 300);

    // Every later hard stop of the silent voice must stay silent, however it comes.
    for (double rate : { 48000.0, 96000.0, 44100.0 })
    {
        // Changing the rate stops the voice again and arms another fade, which starts from the
        // last sample put out. That sample has to be 0 by now, not the one from the first stop.
        harness.prepare (rate, 512);
        const auto after = harness.render (*voice, 1000);
        EXPECT_EQ (after.getMagnitude (0, 1000), 0.0f) << rate;
    }

    harness.set ("r", 0.05f);
    // The following checks use the old pointer, so the new note has to land on the same voice.
    ASSERT_EQ (&harness.play (60), voice);
    harness.render (*voice, 2000);
    harness.processor.synth.noteOff (1, 60, 0.0f, true);
    harness.render (*voice, 44100);
    ASSERT_FALSE (voice->isVoiceActive()) << "the release ran out";
    harness.prepare (48000.0, 512);
    // A release ends on a sample that is very small but not exactly 0, so the fade armed from it
    // is held to a limit and not to exact silence.
    EXPECT_LT (harness.render (*voice, 1000).getMagnitude (0, 1000), 1.0e-6f) << "after a release";
}

TEST_F (VoiceDeclick, AStopDuringAFadeCarriesOnFromWhereItStands)
{
    VoiceHarness harness;
    TalvoVoice* voice = nullptr;
    const auto held = soundAndStop (harness, voice).first;

    // After 100 of 220 samples the fade stands at 121/220 of the held sample, 0.55 of it.
    auto samples = channelSamples (harness.render (*voice, 100), 0);
    // Stops the voice a second time in mid-fade and arms 240 samples from that point.
    harness.prepare (48000.0, 512);
    const auto rest = channelSamples (harness.render (*voice, 400), 0);
    samples.insert (samples.end(), rest.begin(), rest.end());

    // The first fade is the steeper one: it drops held / 220 per sample, the second 0.55 x held /
    // 240. A larger step would mean a jump at the join. The small extra term allows for rounding.
    const float largestStep = std::abs (held) / 220.0f + 1.0e-7f;
    for (size_t i = 1; i < samples.size(); ++i)
        ASSERT_LE (std::abs (samples[i] - samples[i - 1]), largestStep) << i;
    EXPECT_EQ (samples[100], samples[99]) << "the re-armed fade starts at the sample it holds";
    EXPECT_EQ (samples.back(), 0.0f);
}
