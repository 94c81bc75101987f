#include "ModulationBank.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Left to right as the rate is given: 2 pi x rate / fs.
void advance (double& phase, double rate, double sampleRate)
{
    phase += twoPi * rate / sampleRate;
    if (phase > twoPi)
        phase -= twoPi;
}
} // namespace

void fillModulation (ModulationBank& bank, int numSamples, double sampleRate, float pwm)
{
    for (auto* buffer : { &bank.vibratoBuffer, &bank.wowBuffer, &bank.flutterBuffer,
                          &bank.pulseWidthBufferA, &bank.pulseWidthBufferB })
        buffer->resize ((size_t) numSamples);

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        bank.vibratoBuffer[i] = (float) std::sin (bank.vibratoPhase);
        advance (bank.vibratoPhase, 5.4, sampleRate);

        // Each rate is read from its rate sine before that sine advances.
        const double wowRate = 0.75 + 0.22 * std::sin (bank.wowRatePhase);
        bank.wowBuffer[i] = (float) std::sin (bank.wowPhase);
        advance (bank.wowPhase, wowRate, sampleRate);
        advance (bank.wowRatePhase, 0.11, sampleRate);

        const double flutterRate = 7.3 + 1.4 * std::sin (bank.flutterRatePhase);
        bank.flutterBuffer[i] = (float) std::sin (bank.flutterPhase);
        advance (bank.flutterPhase, flutterRate, sampleRate);
        advance (bank.flutterRatePhase, 0.29, sampleRate);

        const float x = (float) std::sin (bank.pulseWidthPhase) * pwm * 0.22f;
        bank.pulseWidthBufferA[i] = x;
        bank.pulseWidthBufferB[i] = -x * 0.8f;
        advance (bank.pulseWidthPhase, 0.6, sampleRate);
    }
}
