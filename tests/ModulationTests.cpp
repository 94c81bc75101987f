#include "engine/ModulationBank.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The pointers lead into the bank itself, so they show the next fill too and must not outlive it.
// The tests match buffers by position in this list.
std::vector<std::vector<float>*> buffersOf (ModulationBank& bank)
{
    return { &bank.vibratoBuffer, &bank.wowBuffer, &bank.flutterBuffer, &bank.pulseWidthBufferA, &bank.pulseWidthBufferB };
}

std::vector<double> phasesOf (const ModulationBank& bank)
{
    return { bank.vibratoPhase, bank.wowPhase, bank.wowRatePhase, bank.flutterPhase, bank.flutterRatePhase, bank.pulseWidthPhase };
}

// The rate each sample advanced a phase by, in hertz, one single-sample block at a time.
struct RateTrace
{
    std::vector<double> vibrato, wow, flutter;
};

RateTrace traceRates (double rate, int samples)
{
    ModulationBank bank;
    RateTrace trace;
    const auto hertz = [rate] (double before, double after)
    {
        // A phase that came out smaller has wrapped, so a full turn is added back. This holds as
        // long as one sample advances it by less than a turn.
        const double step = after >= before ? after - before : after + twoPi - before;
        return step * rate / twoPi;
    };
    for (int i = 0; i < samples; ++i)
    {
        // Copies the whole bank, as the call below changes its phases in place.
        const auto before = bank;
        fillModulation (bank, 1, rate, 0.5f);
        trace.vibrato.push_back (hertz (before.vibratoPhase, bank.vibratoPhase));
        trace.wow.push_back (hertz (before.wowPhase, bank.wowPhase));
        trace.flutter.push_back (hertz (before.flutterPhase, bank.flutterPhase));
    }
    return trace;
}
} // namespace

TEST (ModulationBankTest, FirstBlockStartsAtZero)
{
    ModulationBank bank;
    // A pwm above 0 is needed here, or the pulse-width buffers would be zero at the end as well.
    fillModulation (bank, 64, 44100.0, 1.0f);
    for (auto* buffer : buffersOf (bank))
    {
        ASSERT_EQ (buffer->size(), 64u);
        EXPECT_EQ ((*buffer)[0], 0.0f);
        EXPECT_NE ((*buffer)[63], 0.0f);
    }
}

TEST (ModulationBankTest, AnEmptyBlockEmptiesTheBuffersAndKeepsThePhases)
{
    ModulationBank bank;
    fillModulation (bank, 300, 48000.0, 0.7f);
    const auto phases = phasesOf (bank);
    // Taken before the empty call, to show that resizing to 0 gives no storage back and a later
    // block of up to this size needs no new memory.
    const auto capacity = bank.vibratoBuffer.capacity();

    fillModulation (bank, 0, 48000.0, 0.7f);
    for (auto* buffer : buffersOf (bank))
        EXPECT_TRUE (buffer->empty());
    EXPECT_EQ (phasesOf (bank), phases);
    EXPECT_EQ (bank.vibratoBuffer.capacity(), capacity) << "shrinking keeps the storage";
}

TEST (ModulationBankTest, PulseWidthScalesWithPwmAndMovesTheOscillatorsApart)
{
    struct Row { float pwm; float peakA; };
    // The peak is 0.22 * pwm, so half the amount gives 0.11; the second oscillator gets the
    // opposite sign and 0.8 of the size.
    for (const auto& row : { Row { 0.0f, 0.0f }, Row { 0.5f, 0.11f }, Row { 1.0f, 0.22f } })
    {
        // At 1000 Hz two seconds hold a full 0.6 Hz cycle.
        ModulationBank bank;
        fillModulation (bank, 2000, 1000.0, row.pwm);

        float largest = 0.0f, smallest = 0.0f;
        for (size_t i = 0; i < 2000; ++i)
        {
            const float a = bank.pulseWidthBufferA[i];
            ASSERT_EQ (bank.pulseWidthBufferB[i], -a * 0.8f) << "pwm " << row.pwm << ", " << i;
            largest = std::max (largest, a);
            smallest = std::min (smallest, a);
        }
        EXPECT_NEAR (largest, row.peakA, 1.0e-5f) << "pwm " << row.pwm;
        EXPECT_NEAR (smallest, -row.peakA, 1.0e-5f) << "pwm " << row.pwm;
        // Two seconds at 0.6 Hz are 1.2 cycles, so after wrapping the phase stands at 0.2 of a
        // turn, about 1.2566. The row with pwm 0 must get there too, or raising pwm later would
        // start from another place.
        EXPECT_NEAR (bank.pulseWidthPhase, std::fmod (twoPi * 0.6 * 2.0, twoPi), 1.0e-9) << "the phase runs at every pwm";
    }
}

TEST (ModulationBankTest, TwoBlocksSoundAsOneOfTwiceTheLength)
{
    for (int n : { 1, 37, 512 })
    {
        ModulationBank whole, halves;
        fillModulation (whole, 2 * n, 44100.0, 0.6f);

        std::vector<std::vector<float>> joined (5);
        for (int half = 0; half < 2; ++half)
        {
            fillModulation (halves, n, 44100.0, 0.6f);
            const auto buffers = buffersOf (halves);
            // The second call overwrites the buffers of the first, so their contents are copied
            // out after each half.
            for (size_t b = 0; b < 5; ++b)
                joined[b].insert (joined[b].end(), buffers[b]->begin(), buffers[b]->end());
        }

        const auto expected = buffersOf (whole);
        // Exact equality requires the same operations on each sample wherever the block ends; a
        // phase worked out once per block could round differently.
        for (size_t b = 0; b < 5; ++b)
            EXPECT_EQ (joined[b], *expected[b]) << "buffer " << b << ", n " << n;
        EXPECT_EQ (phasesOf (halves), phasesOf (whole)) << "n " << n;
    }
}

TEST (ModulationBankTest, SinesSwingFullScaleAndPhasesWrap)
{
    struct Swing { const char* name; float lowest = 0.0f, highest = 0.0f; };
    Swing swings[] { { "vibrato" }, { "wow" }, { "flutter" } };

    ModulationBank bank;
    for (int block = 0; block < 200; ++block)
    {
        fillModulation (bank, 512, 8000.0, 1.0f);
        const std::vector<float>* buffers[] { &bank.vibratoBuffer, &bank.wowBuffer, &bank.flutterBuffer };
        for (size_t s = 0; s < std::size (swings); ++s)
        {
            const auto [low, high] = std::minmax_element (buffers[s]->begin(), buffers[s]->end());
            swings[s].lowest = std::min (swings[s].lowest, *low);
            swings[s].highest = std::max (swings[s].highest, *high);
        }
        for (double phase : phasesOf (bank))
            ASSERT_TRUE (phase >= 0.0 && phase <= twoPi) << phase;
    }

    // 12.8 s hold many cycles of each: the pitch sines reach both peaks at full depth.
    for (const auto& swing : swings)
    {
        EXPECT_NEAR (swing.highest, 1.0f, 1.0e-4f) << swing.name;
        EXPECT_NEAR (swing.lowest, -1.0f, 1.0e-4f) << swing.name;
    }
}

TEST (ModulationBankTest, WowAndFlutterRatesWanderAroundTheirCentres)
{
    // Long enough for a whole 0.11 Hz cycle of the wow rate.
    const auto trace = traceRates (200.0, 2000);
    struct Row { const char* name; const std::vector<double>* rates; double first; double low; double high; };
    // The limits are centre plus and minus depth: 0.75 with 0.22 for the wow and 7.3 with 1.4 for
    // the flutter. The vibrato has no rate sine and stays at 5.4.
    const Row rows[] {
        { "vibrato", &trace.vibrato, 5.4, 5.4, 5.4 },
        { "wow", &trace.wow, 0.75, 0.53, 0.97 },
        { "flutter", &trace.flutter, 7.3, 5.9, 8.7 },
    };

    for (const auto& row : rows)
    {
        // Each rate comes from its rate sine before that sine advances, so the first is the centre.
        EXPECT_NEAR (row.rates->front(), row.first, 1.0e-9) << row.name;
        const auto [low, high] = std::minmax_element (row.rates->begin(), row.rates->end());
        EXPECT_NEAR (*low, row.low, 1.0e-3) << row.name;
        EXPECT_NEAR (*high, row.high, 1.0e-3) << row.name;
    }

    // Within its first cycle each rate peaks a quarter of the way in: 9.1 s for the wow, 3.4 s for the flutter.
    const auto peakWithin = [] (const std::vector<double>& rates, double cycle)
    {
        // Ends the search after one cycle, since the ten seconds hold almost three flutter cycles
        // and a later peak could be a hair higher. For the flutter that is 689 samples, with the
        // peak expected at about 0.86 s.
        const auto end = rates.begin() + (std::ptrdiff_t) (cycle * 200.0);
        return (double) (std::max_element (rates.begin(), end) - rates.begin()) / 200.0;
    };
    EXPECT_NEAR (peakWithin (trace.wow, 1.0 / 0.11), 0.25 / 0.11, 0.01);
    EXPECT_NEAR (peakWithin (trace.flutter, 1.0 / 0.29), 0.25 / 0.29, 0.01);
}

TEST (ModulationBankTest, PhasesAdvanceAtTheirRates)
{
    ModulationBank bank;
    fillModulation (bank, 2, 44100.0, 1.0f);
    const double step = twoPi / 44100.0;
    EXPECT_FLOAT_EQ (bank.vibratoBuffer[1], (float) std::sin (step * 5.4));
    EXPECT_FLOAT_EQ (bank.wowBuffer[1], (float) std::sin (step * 0.75));
    EXPECT_FLOAT_EQ (bank.flutterBuffer[1], (float) std::sin (step * 7.3));
    EXPECT_FLOAT_EQ (bank.pulseWidthBufferA[1], (float) std::sin (step * 0.6) * 0.22f);
    // The first step uses 0.75 alone because the rate sine is still at 0. The second already sees
    // that sine one sample on, so a rate read at the wrong moment would show here.
    EXPECT_NEAR (bank.wowPhase, step * 0.75 + step * (0.75 + 0.22 * std::sin (step * 0.11)), 1.0e-15);
}

// Blocks that no voice reads only move the phases; the sums of per-sample increments must land on
// the very bits that filling would give, or every note after a silence would start elsewhere.
TEST (ModulationBankTest, AdvancingMovesThePhasesAsFillingDoes)
{
    const int sizes[] { 1, 37, 64, 65, 256, 1024, 480 };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        ModulationBank filled, advanced;
        int samples = 0;

        // Ten seconds, through many wraps of every phase; every third block fills both again.
        for (int block = 0; samples < 10 * (int) rate; ++block)
        {
            const int n = sizes[block % (int) std::size (sizes)];
            samples += n;
            fillModulation (filled, n, rate, 0.4f);

            if (block % 3 != 2)
            {
                advanceModulation (advanced, n, rate);
                const auto a = phasesOf (advanced), f = phasesOf (filled);
                ASSERT_EQ (std::memcmp (a.data(), f.data(), sizeof (double) * a.size()), 0) << rate << " Hz, block " << block;
                continue;
            }

            fillModulation (advanced, n, rate, 0.4f);
            const auto expected = buffersOf (filled), actual = buffersOf (advanced);
            for (size_t b = 0; b < expected.size(); ++b)
                ASSERT_EQ (*actual[b], *expected[b]) << rate << " Hz, block " << block << ", buffer " << b;
        }
    }
}
