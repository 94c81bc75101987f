#include "ModulationBank.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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

// A phase that runs at a steady rate: 2 pi x rate / fs per sample.
struct SteadyPhase
{
    double& phase;
    double step;
    double* phases;
};

// The phases run sample by sample, side by side so that their additions overlap; the sines of a whole
// stretch follow in loops that vectorise.
void runSteadyPhases (std::initializer_list<SteadyPhase> runs, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        for (const auto& run : runs)
        {
            run.phases[i] = run.phase;
            run.phase += run.step;
            wrap (run.phase);
        }
}

// A sine whose rate is centre + depth x the rate sine of the same sample, read before either advances.
void wanderingPhases (double& phase, double centre, double depth, const double* rateSines, double sampleRate,
                      double* phases, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        phases[i] = phase;
        phase += increment (centre + depth * rateSines[i], sampleRate);
        wrap (phase);
    }
}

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
} // namespace

void fillModulation (ModulationBank& bank, int numSamples, double sampleRate, float pwm)
{
    for (auto* buffer : { &bank.vibratoBuffer, &bank.wowBuffer, &bank.flutterBuffer,
                          &bank.pulseWidthBufferA, &bank.pulseWidthBufferB })
        buffer->resize ((size_t) numSamples);

    double vibrato[stretch], wowRate[stretch], wow[stretch], flutterRate[stretch], flutter[stretch], pulseWidth[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);

        runSteadyPhases ({ { bank.vibratoPhase, increment (5.4, sampleRate), vibrato },
                           { bank.wowRatePhase, increment (0.11, sampleRate), wowRate },
                           { bank.flutterRatePhase, increment (0.29, sampleRate), flutterRate },
                           { bank.pulseWidthPhase, increment (0.6, sampleRate), pulseWidth } },
                         n);
        for (auto* values : { vibrato, wowRate, flutterRate, pulseWidth })
            takeSines (values, n);

        // Each rate is read from its rate sine before that sine advances.
        wanderingPhases (bank.wowPhase, 0.75, 0.22, wowRate, sampleRate, wow, n);
        wanderingPhases (bank.flutterPhase, 7.3, 1.4, flutterRate, sampleRate, flutter, n);
        takeSines (wow, n);
        takeSines (flutter, n);

        store (vibrato, bank.vibratoBuffer.data() + start, n);
        store (wow, bank.wowBuffer.data() + start, n);
        store (flutter, bank.flutterBuffer.data() + start, n);

        auto* widthA = bank.pulseWidthBufferA.data() + start;
        auto* widthB = bank.pulseWidthBufferB.data() + start;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) pulseWidth[i] * pwm * 0.22f;
            widthA[i] = x;
            widthB[i] = -x * 0.8f;
        }
    }
}
