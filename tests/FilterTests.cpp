/*
 * Tests the biquad filter by itself and then as the high-pass and low-pass of a voice. Expected
 * values come from a double-precision design and closed formulas for sweep, pressure and
 * smoothing, while VoiceHarness sets parameters, starts notes and renders. A voice redesigns its
 * filters every 32 samples: the first design of a note is set at once through a reset, later ones
 * are reached by a linear ramp of equal length. Much of the timing below rests on that grid, so
 * the number of samples rendered decides which update is seen.
 */
#include "VoiceHarness.h"

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Coefficients already divided by a0, which is therefore 1 and not stored. a1 and a2 keep the sign
// they have in the denominator, so the difference equation subtracts them.
struct Design
{
    double b0, b1, b2, a1, a2;
};

// The cookbook written out on its own, to check the engine's design against.
Design cookbook (bool highPass, double cutoff, double q, double rate)
{
    const double w0 = 2.0 * pi * cutoff / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double c = std::cos (w0);
    // Both filters share one shape: b0 and b2 are half the edge and b1 is the whole of it, negated
    // for the high-pass. That puts the zeros at 0 Hz for the high-pass and at Nyquist for the
    // low-pass.
    const double edge = highPass ? (1.0 + c) : (1.0 - c);
    return { edge / 2.0 / a0, (highPass ? -edge : edge) / a0, edge / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

// Evaluates the transfer function on the unit circle, with w in radians per sample: 0 is DC and pi
// is Nyquist.
double magnitudeAt (const RampedBiquad& f, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2) / (1.0 + (double) f.a1 * z1 + (double) f.a2 * z2));
}

// Cutoff and Q read back from a cookbook-shaped design.
std::pair<double, double> cutoffAndQ (const RampedBiquad& f, double rate)
{
    // With a2 = (1 - alpha) / (1 + alpha), the sum 1 + a2 is 2 / (1 + alpha), so dividing by it
    // cancels a0 from a1 and from 1 - a2. For alpha 0.25, a2 is 0.6 and 0.4 / 1.6 gives 0.25 back.
    // The b coefficients are not looked at, so high-pass and low-pass can both be read.
    const double cosW0 = -(double) f.a1 / (1.0 + (double) f.a2);
    const double alpha = (1.0 - (double) f.a2) / (1.0 + (double) f.a2);
    const double w0 = std::acos (cosW0);
    return { w0 * rate / (2.0 * pi), std::sin (w0) / (2.0 * alpha) };
}

void expectDesign (const RampedBiquad& f, const Design& d, const std::string& what)
{
    const std::pair<float, double> pairs[] { { f.b0, d.b0 }, { f.b1, d.b1 }, { f.b2, d.b2 }, { f.a1, d.a1 }, { f.a2, d.a2 } };
    const char* names[] { "b0", "b1", "b2", "a1", "a2" };
    // The tolerance is relative, to suit float storage of coefficients of very different sizes;
    // the small absolute part keeps it above zero for a coefficient near 0.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (pairs[k].first, pairs[k].second, std::abs (pairs[k].second) * 2.0e-6 + 1.0e-9) << what << " " << names[k];
}

std::string describe (const char* name, double rate)
{
    return std::string (name) + " at " + std::to_string ((int) rate) + " Hz";
}
} // namespace

// Exact equality needs a b0 of 1, the other coefficients at 0 and an empty state.
TEST (RampedBiquadTest, ANewRecordPassesTheSignalThrough)
{
    RampedBiquad filter;
    juce::Random random (3);
    for (int i = 0; i < 100; ++i)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        ASSERT_EQ (filter.process (x), x) << i;
    }
}

TEST (RampedBiquadTest, TransposedFormMatchesTheDifferenceEquation)
{
    // The reference below uses these same coefficients, so this test covers the filter's structure
    // and not its design.
    const auto c = makeLowPassCoefficients (2500.0, 4.0, 44100.0);
    RampedBiquad filter;
    filter.setCoefficients (c);

    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    juce::Random random (9);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        // The reference runs on its own past outputs in double, so an error in the filter cannot
        // leak into the expected value.
        const double y = c.b0 * (double) x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        ASSERT_NEAR (filter.process (x), y, 1.0e-5) << i;
        // The older value has to move first; the other order would put the newest input in both
        // places.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
}

TEST (RampedBiquadTest, RampsArriveOnTheThirtySecondSample)
{
    RampedBiquad filter;
    const auto from = makeLowPassCoefficients (300.0, 0.7, 44100.0);
    const auto to = makeHighPassCoefficients (5000.0, 3.0, 44100.0);
    filter.setCoefficients (from);
    // The two designs differ in type, cutoff and Q, which gives the ramp a distance to cover.
    filter.rampTo (to);
    EXPECT_EQ (filter.b0, from.b0) << "an update does not move the coefficients itself";

    for (int k = 1; k <= 32; ++k)
    {
        filter.process (0.25f);
        const float share = (float) k / 32.0f;
        // Each call to process takes one step, so the first leaves 31 and the 32nd leaves 0. After
        // 16 the coefficients stand halfway between the designs.
        ASSERT_EQ (filter.rampRemaining, 32 - k);
        ASSERT_NEAR (filter.b0, from.b0 + (to.b0 - from.b0) * share, 1.0e-6f) << k;
        ASSERT_NEAR (filter.b1, from.b1 + (to.b1 - from.b1) * share, 1.0e-6f) << k;
        ASSERT_NEAR (filter.a1, from.a1 + (to.a1 - from.a1) * share, 1.0e-6f) << k;
        ASSERT_NEAR (filter.a2, from.a2 + (to.a2 - from.a2) * share, 1.0e-6f) << k;
    }

    const float arrived[] { filter.b0, filter.b1, filter.b2, filter.a1, filter.a2 };
    // One call past the end: a ramp that failed to stop would overshoot by another step here.
    filter.process (0.25f);
    EXPECT_EQ (filter.b0, arrived[0]);
    EXPECT_EQ (filter.a2, arrived[4]);
    EXPECT_NEAR (filter.b2, to.b2, 1.0e-6f);

    // A new ramp starts from wherever the coefficients stand.
    filter.rampTo (from);
    // Sixteen of 32 steps leave the filter halfway back. The next ramp must divide the distance
    // left from there by a full 32, not by the 16 steps that were outstanding.
    for (int k = 0; k < 16; ++k)
        filter.process (0.0f);
    const float halfway = filter.a1;
    filter.rampTo (to);
    EXPECT_NEAR (filter.a1Step, (to.a1 - halfway) / 32.0f, 1.0e-7f);
}

TEST (RampedBiquadTest, SettingADesignClearsStateAndRamp)
{
    RampedBiquad filter;
    filter.setCoefficients (makeLowPassCoefficients (1000.0, 2.0, 48000.0));
    for (int i = 0; i < 10; ++i)
        filter.process (1.0f);
    // Leaves a whole ramp pending and, after ten samples of input, a state that is not zero, so
    // that the checks below can tell a reset from values that were zero anyway.
    filter.rampTo (makeLowPassCoefficients (4000.0, 2.0, 48000.0));
    ASSERT_NE (filter.s1, 0.0f);

    const auto c = makeHighPassCoefficients (100.0, 0.5, 48000.0);
    filter.setCoefficients (c);
    EXPECT_EQ (filter.b0, c.b0);
    EXPECT_EQ (filter.a2, c.a2);
    EXPECT_EQ (filter.s1, 0.0f);
    EXPECT_EQ (filter.s2, 0.0f);
    EXPECT_EQ (filter.rampRemaining, 0);
    EXPECT_EQ (filter.b0Step, 0.0f);
    EXPECT_EQ (filter.a2Step, 0.0f);
}

TEST (VoiceFilters, FirstDesignMatchesTheCookbookWithinTheLimits)
{
    struct Row
    {
        const char* name;
        double rate;
        int note;
        float velocity, track, touch, surface, depth, glint;
        double highCutoff, lowCutoff, highQ, lowQ;
    };
    // The Qs follow 0.4 + 3 * glint and 0.5 + 9 * glint: 0.38 gives 1.54 and 3.92. Note 96 with
    // full tracking is three octaves above 60, so 3800 Hz becomes 30400 and is cut to 14000. At
    // 22050 Hz the limit is 0.45 * rate = 9922.5. Note 48 halves 60 Hz to 30, which is raised to
    // 60 again. At 4000 Hz the high-pass stops at 0.49 * rate = 1960 and the low-pass at 0.45 *
    // rate = 1800.
    const Row rows[] {
        { "defaults", 44100.0, 60, 0.6f, 0.5f, 0.5f, 220.0f, 3800.0f, 0.38f, 220.0, 3800.0, 1.54, 3.92 },
        { "keyed up to hMax", 44100.0, 96, 1.0f, 1.0f, 1.0f, 2000.0f, 3800.0f, 0.0f, 2000.0, 14000.0, 0.4, 0.5 },
        { "hMax below 14 kHz", 22050.0, 60, 0.6f, 0.0f, 0.0f, 220.0f, 10000.0f, 1.0f, 220.0, 9922.5, 3.4, 9.5 },
        { "base floor", 44100.0, 48, 0.6f, 1.0f, 0.0f, 20.0f, 60.0f, 0.5f, 20.0, 60.0, 1.9, 5.0 },
        { "Nyquist guard", 4000.0, 60, 0.6f, 0.0f, 0.0f, 2000.0f, 3800.0f, 0.38f, 1960.0, 1800.0, 1.54, 3.92 },
        { "high rate", 96000.0, 60, 0.6f, 0.0f, 0.0f, 220.0f, 3800.0f, 0.38f, 220.0, 3800.0, 1.54, 3.92 },
    };

    for (const auto& row : rows)
    {
        const auto what = describe (row.name, row.rate);
        VoiceHarness harness (row.rate);
        harness.set ({ { "track", row.track }, { "touch", row.touch }, { "surface", row.surface },
                       { "depth", row.depth }, { "glint", row.glint } });
        auto& voice = harness.play (row.note, row.velocity);
        // One sample is enough: the first update runs on it and sets the design without a ramp,
        // hence the zeros expected below.
        harness.render (voice, 1);

        EXPECT_TRUE (voice.filtersPrimed) << what;
        EXPECT_EQ (voice.highPass.rampRemaining, 0) << what;
        EXPECT_EQ (voice.lowPass.rampRemaining, 0) << what;
        expectDesign (voice.highPass, cookbook (true, row.highCutoff, row.highQ, row.rate), what + " high-pass");
        expectDesign (voice.lowPass, cookbook (false, row.lowCutoff, row.lowQ, row.rate), what + " low-pass");

        // Gain 1 in the pass band and Q at the cutoff pin the design whatever its form.
        const double highW0 = 2.0 * pi * row.highCutoff / row.rate;
        const double lowW0 = 2.0 * pi * row.lowCutoff / row.rate;
        EXPECT_NEAR (magnitudeAt (voice.highPass, pi), 1.0, 1.0e-4) << what;
        EXPECT_NEAR (magnitudeAt (voice.highPass, highW0), row.highQ, row.highQ * 1.0e-3) << what;
        EXPECT_NEAR (magnitudeAt (voice.lowPass, 0.0), 1.0, 1.0e-4) << what;
        EXPECT_NEAR (magnitudeAt (voice.lowPass, lowW0), row.lowQ, row.lowQ * 1.0e-3) << what;
    }
}

TEST (VoiceFilters, ResonanceFollowsGlint)
{
    struct Row { float glint; double highQ; double lowQ; };
    // Both Qs are straight lines in glint: 0.25 gives 0.4 + 3 * 0.25 = 1.15 and 0.5 + 9 * 0.25 =
    // 2.75.
    for (const auto& row : { Row { 0.0f, 0.4, 0.5 }, Row { 0.25f, 1.15, 2.75 }, Row { 0.5f, 1.9, 5.0 }, Row { 1.0f, 3.4, 9.5 } })
    {
        VoiceHarness harness;
        harness.set ("glint", row.glint);
        auto& voice = harness.play (60);
        harness.render (voice, 1);
        EXPECT_NEAR (cutoffAndQ (voice.highPass, 44100.0).second, row.highQ, 1.0e-4) << "glint " << row.glint;
        EXPECT_NEAR (cutoffAndQ (voice.lowPass, 44100.0).second, row.lowQ, 1.0e-4) << "glint " << row.glint;
    }
}

TEST (VoiceFilters, SweepRunsOnNoteTime)
{
    // Note 60 at velocity 0.6 with no tracking: base 1000 Hz, peak 4500 Hz.
    struct Row { const char* name; float sweepAttack; float sweepDecay; float bloom; };
    const Row rows[] {
        { "falls back to the base", 0.05f, 0.35f, 0.0f },
        { "settles between", 0.05f, 0.35f, 0.5f },
        { "stays at the peak", 0.05f, 0.35f, 1.0f },
        { "shortest times", 0.004f, 0.03f, 0.3f },
        { "slow attack", 0.5f, 1.0f, 0.2f },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.set ({ { "track", 0.0f }, { "depth", 1000.0f }, { "fA", row.sweepAttack },
                       { "fD", row.sweepDecay }, { "bloom", row.bloom } });
        auto& voice = harness.play (60, 0.6f);

        // Bloom sets how much of the 3500 Hz rise remains: 0.5 gives 2750 Hz. The limit of 14000
        // is not reached by these rows.
        const double sustain = juce::jmin (14000.0, (1.0 + 3.5 * row.bloom) * 1000.0);
        // A decay of 0.35 s gives a time constant of 0.14 s; the shortest one, 0.03 s, lands right
        // on the floor of 0.012 s.
        const double decayTau = juce::jmax (0.012, row.sweepDecay / 2.5);
        const auto expectedAt = [&] (double t)
        {
            // The rise follows a square root, so a quarter of the attack already covers half of
            // it, 2750 Hz. After that the cutoff falls exponentially towards the sustain.
            return t < row.sweepAttack ? 1000.0 + 3500.0 * std::sqrt (t / row.sweepAttack)
                                       : sustain + (4500.0 - sustain) * std::exp (-(t - row.sweepAttack) / decayTau);
        };

        // After 32 (k + 1) samples the coefficients stand at the design of update k.
        juce::AudioBuffer<float> block (2, 32);
        for (int k = 0; k < 1400; ++k)
        {
            block.clear();
            harness.render (voice, block, 0, 32);
            // Skips checks, not rendering, so note time keeps running. The second update is
            // included because the attack is steepest at its start.
            if (k % 7 != 0 && k != 1)
                continue;
            // The time of the update is that of the block's first sample, though its design is
            // reached on the last one.
            const double t = 32.0 * k / 44100.0;
            const auto [cutoff, q] = cutoffAndQ (voice.lowPass, 44100.0);
            ASSERT_NEAR (cutoff, expectedAt (t), expectedAt (t) * 1.0e-3) << row.name << ", t " << t;
            ASSERT_NEAR (q, 0.5 + 9.0 * 0.38, 1.0e-2) << row.name << ", t " << t;
        }
    }
}

TEST (VoiceFilters, ANoteOffLeavesTheSweepRunning)
{
    VoiceHarness held, released;
    for (auto* harness : { &held, &released })
        harness->play (60);

    for (int k = 0; k < 200; ++k)
    {
        // Twenty blocks are 640 samples, about 14.5 ms into the note, and both voices share the
        // same settings, so from here on the release is the one difference between them.
        if (k == 20)
            released.processor.synth.noteOff (1, 60, 0.0f, true);
        held.render (held.voice(), 32);
        released.render (released.voice(), 32);
        ASSERT_EQ (released.voice().lowPass.a1, held.voice().lowPass.a1) << k;
        ASSERT_EQ (released.voice().lowPass.b0, held.voice().lowPass.b0) << k;
    }
    // Shows that the note-off took effect; a voice that had ignored it would pass the comparisons
    // above.
    EXPECT_EQ (released.voice().ampStage.load(), AmpStage::Release);
}

TEST (VoiceFilters, PressureRaisesTheLowPassThroughTouch)
{
    struct Row { const char* name; float touch; float depth; double expected; };
    // With the sweep fallen back to its base, the cutoff is depth * (1 + 2.5 * touch) at full
    // pressure: half touch gives 2250 Hz. For a depth of 5000 that would be 17500, which is cut to
    // 15000.
    const Row rows[] {
        { "touch 0", 0.0f, 1000.0f, 1000.0 },
        { "touch 1", 1.0f, 1000.0f, 3500.0 },
        { "touch 1, capped at gMax", 1.0f, 5000.0f, 15000.0 },
        { "half touch", 0.5f, 1000.0f, 2250.0 },
    };

    for (const auto& row : rows)
    {
        VoiceHarness harness;
        harness.set ({ { "track", 0.0f }, { "bloom", 0.0f }, { "fD", 0.03f },
                       { "touch", row.touch }, { "depth", row.depth } });
        auto& voice = harness.play (60, 0.6f);
        voice.aftertouchChanged (127);

        // One smoothing step per update: 1 - (1 - c)^n of the way there.
        harness.render (voice, 32 * 9 + 1);
        const double c = voice.filterSmoothCoeff;
        EXPECT_NEAR (voice.smoothedTouchPressure, row.touch * (1.0 - std::pow (1.0 - c, 10)), 1.0e-5) << row.name;

        // Another second lets both the smoothing and the short sweep die out, so what remains is
        // the effect of pressure.
        harness.render (voice, 44100);
        EXPECT_NEAR (cutoffAndQ (voice.lowPass, 44100.0).first, row.expected, row.expected * 1.0e-3) << row.name;
    }
}

TEST (VoiceFilters, SmoothedTargetsFollowTheParameters)
{
    struct Row { double rate; float coefficient; };
    // The coefficients equal 1 - exp (-32 / (0.015 * rate)), one step per update with a 15 ms time
    // constant, so the smoothing takes the same time at either rate.
    for (const auto& row : { Row { 44100.0, 0.04722351f }, Row { 48000.0, 0.04347128f } })
    {
        VoiceHarness harness (row.rate);
        harness.set ("depth", 1000.0f);
        harness.set ("surface", 300.0f);
        auto& voice = harness.play (60);
        ASSERT_NEAR (voice.filterSmoothCoeff, row.coefficient, 1.0e-7f) << row.rate;

        harness.render (voice, 32 * 50);
        // Exact, because smoothing that begins at the parameter's own value has no distance to
        // cover; starting elsewhere would still show after 50 updates.
        EXPECT_EQ (voice.smoothedDepth, voice.paramPointers->depth->load()) << "unchanged parameters stay put";
        EXPECT_EQ (voice.smoothedSurface, voice.paramPointers->surface->load());

        harness.set ("depth", 2000.0f);
        harness.set ("glint", 1.0f);
        for (int n : { 1, 10, 100 })
        {
            // n counts updates since the change, so later rounds render just the difference: 1,
            // then 9 more, then 90 more. After the first at 44.1 kHz the depth is 2000 - 1000 *
            // 0.95278, about 1047 Hz.
            harness.render (voice, n == 1 ? 32 : (n == 10 ? 32 * 9 : 32 * 90));
            const double remaining = std::pow (1.0 - (double) row.coefficient, n);
            EXPECT_NEAR (voice.smoothedDepth, 2000.0 - 1000.0 * remaining, 0.05) << row.rate << ", after " << n;
            EXPECT_NEAR (voice.smoothedGlint, 1.0 - 0.62 * remaining, 1.0e-4) << row.rate << ", after " << n;
        }
    }
}

TEST (VoiceFilters, EachNoteStartsFromItsOwnDesign)
{
    VoiceHarness harness;
    harness.set ("track", 0.0f);
    harness.set ("depth", 500.0f);
    auto& voice = harness.play (60, 0.6f);
    // The update on sample 96 has taken four of its 32 steps by now, so the voice is stopped in
    // the middle of a ramp.
    harness.render (voice, 100);
    ASSERT_GT (voice.lowPass.rampRemaining, 0);

    voice.stopNote (0.0f, false);
    harness.set ("depth", 8000.0f);
    harness.set ("glint", 0.0f);
    // The same voice must be reused, or the test would look at a fresh one with nothing left over
    // from the first note.
    ASSERT_EQ (&harness.play (60, 0.6f), &voice);
    EXPECT_FALSE (voice.filtersPrimed);
    harness.render (voice, 1);

    EXPECT_EQ (voice.lowPass.rampRemaining, 0);
    expectDesign (voice.lowPass, cookbook (false, 8000.0, 0.5, 44100.0), "second note");
}

TEST (VoiceFilters, LaterUpdatesRampOverExactlyThirtyTwoSamples)
{
    VoiceHarness harness;
    auto& voice = harness.play (60);
    juce::AudioBuffer<float> scratch (2, 1);

    std::vector<float> a1;
    for (int i = 0; i < 96; ++i)
    {
        scratch.clear();
        harness.render (voice, scratch, 0, 1);
        a1.push_back (voice.lowPass.a1);
        // Updates run on samples 0, 32 and 64; each ramp step is taken in the sample itself.
        const int expectedRemaining = i < 32 ? 0 : 31 - (i % 32);
        ASSERT_EQ (voice.lowPass.rampRemaining, expectedRemaining) << i;
        ASSERT_EQ (voice.highPass.rampRemaining, expectedRemaining) << i;
    }

    // Within one ramp the steps are equal, and the sweep moves the filter between ramps.
    const float step = a1[33] - a1[32];
    ASSERT_NE (step, 0.0f);
    for (int i = 34; i < 64; ++i)
        EXPECT_NEAR (a1[(size_t) i] - a1[(size_t) i - 1], step, 1.0e-6f) << i;
    EXPECT_EQ (a1[31], a1[0]) << "the first design holds until the second update";
}
