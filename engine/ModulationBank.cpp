#include "ModulationBank.h"

#include "FastMath.h"
#include "VectorTargets.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int stretch = 64;

void wrap (double& phase)
{
    if (phase > twoPi)
        phase -= twoPi;
}

// Left to right as the rate is given: 2 pi x rate / fs.
double increment (double rate, double sampleRate)
{
    return twoPi * rate / sampleRate;
}

// Phases that run sample by sample, side by side so that their additions overlap, each held in a
// register over the stretch. Phase k advances by steps[k][i] at sample i, or by steps[k][0] throughout
// when its step is steady.
template <std::size_t count>
struct PhaseRuns
{
    std::array<double*, count> phases;
    std::array<const double*, count> steps;
    std::array<double*, count> values;
    std::array<bool, count> steady;

    void run (int numSamples) const
    {
        std::array<double, count> running;
        for (std::size_t k = 0; k < count; ++k)
            running[k] = *phases[k];

        for (int i = 0; i < numSamples; ++i)
            for (std::size_t k = 0; k < count; ++k)
            {
                values[k][i] = running[k];
                running[k] += steps[k][steady[k] ? 0 : i];
                wrap (running[k]);
            }

        for (std::size_t k = 0; k < count; ++k)
            *phases[k] = running[k];
    }
};

// The rate is centre + depth x the rate sine of the same sample, read before either advances. The
// divisions do not wait on the phase, so they run ahead of it in a loop that vectorises.
TALVO_VECTOR_CLONES
void wanderingSteps (double centre, double depth, const double* rateSines, double sampleRate, double* steps, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        steps[i] = increment (centre + depth * rateSines[i], sampleRate);
}

TALVO_VECTOR_CLONES
void takeSines (double* values, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        values[i] = fastmath::sinRadians (values[i]);
}

void store (const double* values, float* destination, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = (float) values[i];
}

// One stretch of every phase, each sample's value before it advances; the rate phases already
// turned into their sines, which the wandering phases need.
struct StretchPhases
{
    double vibrato[stretch], wowRate[stretch], wow[stretch], flutterRate[stretch], flutter[stretch], pulseWidth[stretch];
};

void runPhases (ModulationBank& bank, double sampleRate, StretchPhases& phases, int n)
{
    const double vibratoStep = increment (5.4, sampleRate), wowRateStep = increment (0.11, sampleRate);
    const double flutterRateStep = increment (0.29, sampleRate), pulseWidthStep = increment (0.6, sampleRate);
    PhaseRuns<4> { { &bank.vibratoPhase, &bank.wowRatePhase, &bank.flutterRatePhase, &bank.pulseWidthPhase },
                   { &vibratoStep, &wowRateStep, &flutterRateStep, &pulseWidthStep },
                   { phases.vibrato, phases.wowRate, phases.flutterRate, phases.pulseWidth },
                   { true, true, true, true } }
        .run (n);
    takeSines (phases.wowRate, n);
    takeSines (phases.flutterRate, n);

    double wowSteps[stretch], flutterSteps[stretch];
    wanderingSteps (0.75, 0.22, phases.wowRate, sampleRate, wowSteps, n);
    wanderingSteps (7.3, 1.4, phases.flutterRate, sampleRate, flutterSteps, n);
    PhaseRuns<2> { { &bank.wowPhase, &bank.flutterPhase }, { wowSteps, flutterSteps },
                   { phases.wow, phases.flutter }, { false, false } }
        .run (n);
}
} // namespace

void advanceModulation (ModulationBank& bank, int numSamples, double sampleRate)
{
    StretchPhases phases;

    for (int start = 0; start < numSamples; start += stretch)
        runPhases (bank, sampleRate, phases, std::min (stretch, numSamples - start));
}

void fillModulation (ModulationBank& bank, int numSamples, double sampleRate, float pwm)
{
    for (auto* buffer : { &bank.vibratoBuffer, &bank.wowBuffer, &bank.flutterBuffer,
                          &bank.pulseWidthBufferA, &bank.pulseWidthBufferB })
        buffer->resize ((size_t) numSamples);

    StretchPhases phases;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);

        runPhases (bank, sampleRate, phases, n);
        for (auto* values : { phases.vibrato, phases.wow, phases.flutter, phases.pulseWidth })
            takeSines (values, n);

        store (phases.vibrato, bank.vibratoBuffer.data() + start, n);
        store (phases.wow, bank.wowBuffer.data() + start, n);
        store (phases.flutter, bank.flutterBuffer.data() + start, n);

        auto* widthA = bank.pulseWidthBufferA.data() + start;
        auto* widthB = bank.pulseWidthBufferB.data() + start;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) phases.pulseWidth[i] * pwm * 0.22f;
            widthA[i] = x;
            widthB[i] = -x * 0.8f;
        }
    }
}
