#include "EnsembleChorus.h"

#include "ExactZeros.h"
#include "FastMath.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
// In seconds, like the base delays. It must stay below the shortest of them: 22 ms less 3.5 ms
// still leaves 18.5 ms, so a tap reads behind the write position.
constexpr double modulationDepth = 0.0035;
constexpr float quarterPi = juce::MathConstants<float>::pi / 4.0f;

// Delay in seconds, rate in Hz, pan from -1 at the left to 1 at the right.
struct TapSpec
{
    double baseDelay;
    double modulationRate;
    float pan;
};

constexpr std::array<TapSpec, EnsembleChorus::numTaps> taps { {
    { 0.022, 0.4, -0.85f },
    { 0.025, 0.5, 0.0f },
    { 0.028, 0.6, 0.85f },
} };

struct TapGains
{
    std::array<float, EnsembleChorus::numTaps> left;
    std::array<float, EnsembleChorus::numTaps> right;
};

TapGains constantPowerGains()
{
    TapGains gains;
    for (size_t j = 0; j < taps.size(); ++j)
    {
        // Maps the pan to 0 to 90 degrees, where the squares of cosine and sine add up to 1. The
        // centre gives 0.707 on both sides; -0.85 gives 6.75 degrees, so 0.993 left and 0.118
        // right.
        const float angle = (taps[j].pan + 1.0f) * quarterPi;
        gains.left[j] = std::cos (angle);
        gains.right[j] = std::sin (angle);
    }
    return gains;
}

using TapPhases = std::array<double, EnsembleChorus::numTaps>;

TapPhases phaseIncrements (double sampleRate)
{
    TapPhases increments;
    for (size_t j = 0; j < taps.size(); ++j)
        increments[j] = twoPi * taps[j].modulationRate / sampleRate;
    return increments;
}

// Each tap's phase before it advances, sample by sample; the three runs side by side overlap.
template <typename Store>
void runPhases (TapPhases& phases, const TapPhases& increments, int numSamples, Store&& store)
{
    for (int i = 0; i < numSamples; ++i)
        for (size_t j = 0; j < taps.size(); ++j)
        {
            store (j, i, phases[j]);
            phases[j] += increments[j];
            if (phases[j] > twoPi)
                phases[j] -= twoPi;
        }
}

// Each sample's delay in samples, from the phase before it advances. The phases run first and the sines
// over a whole stretch after, a loop that vectorises.
template <size_t stretch>
void fillTapDelays (TapPhases& phases, const TapPhases& increments, double sampleRate,
                    std::array<std::array<double, stretch>, EnsembleChorus::numTaps>& delays, int numSamples)
{
    runPhases (phases, increments, numSamples, [&] (size_t j, int i, double phase) { delays[j][(size_t) i] = phase; });

    for (size_t j = 0; j < taps.size(); ++j)
        for (int i = 0; i < numSamples; ++i)
            delays[j][(size_t) i] = sampleRate * (fastmath::sinRadians (delays[j][(size_t) i]) * modulationDepth + taps[j].baseDelay);
}

// The position lies in [0, n]: n itself, reached only by rounding, wraps to the line's start.
float readInterpolated (const std::vector<float>& line, double position)
{
    const auto n = (int) line.size();
    const auto whole = (int) position;
    const int index = whole < n ? whole : whole - n;
    const int next = index + 1 < n ? index + 1 : 0;
    const auto frac = (float) (position - (double) whole);
    return frac * (line[(size_t) next] - line[(size_t) index]) + line[(size_t) index];
}
} // namespace

void EnsembleChorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // 120 ms holds the longest modulated delay (31.5 ms) with room to spare.
    const auto length = (size_t) (4 + (int) (0.12 * sampleRate));
    for (auto& line : delayLines)
        line.assign (length, 0.0f);

    writeIndex = 0;
    lfoPhases.fill (0.0);
    zeroRun = (int) length;
}

bool EnsembleChorus::passSilence (float* left, float* right, int numSamples)
{
    const int n = (int) delayLines[0].size();
    if (! (skipsSilence && zeroRun >= n && exactzeros::holdsOnlyZeros (left, numSamples)
           && exactzeros::holdsOnlyZeros (right, numSamples)))
        return false;

    // Every tap reads zeros and adds +0 to the zeros in: the block comes out as +0, and the lines
    // keep holding nothing but zeros. The phases take the same steps as when they are read.
    runPhases (lfoPhases, phaseIncrements (sampleRate), numSamples, [] (size_t, int, double) {});
    writeIndex = (int) ((writeIndex + (juce::int64) numSamples) % n);
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
    return true;
}

void EnsembleChorus::process (juce::AudioBuffer<float>& buffer, float amount)
{
    const int numSamples = buffer.getNumSamples();
    const int n = (int) delayLines[0].size();
    if (numSamples == 0 || n == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    if (passSilence (left, right, numSamples))
        return;

    const float k = amount * 0.75f;
    const auto gains = constantPowerGains();
    const auto increments = phaseIncrements (sampleRate);

    constexpr size_t stretch = 64;
    std::array<std::array<double, stretch>, numTaps> delays;

    for (int start = 0; start < numSamples; start += (int) stretch)
    {
        const int length = juce::jmin ((int) stretch, numSamples - start);
        fillTapDelays (lfoPhases, increments, sampleRate, delays, length);

        for (int s = 0; s < length; ++s)
        {
            const int i = start + s;
            const float x = (left[i] + right[i]) * 0.5f;
            for (auto& line : delayLines)
                line[(size_t) writeIndex] = x;
            zeroRun = exactzeros::isZero (x) ? juce::jmin (n, zeroRun + 1) : 0;

            std::array<float, numTaps> tapValues;
            for (size_t j = 0; j < taps.size(); ++j)
            {
                double position = writeIndex - delays[j][(size_t) s];
                while (position < 0.0)
                    position += n;

                tapValues[j] = readInterpolated (delayLines[j], position);
            }

            float wetLeft = 0.0f;
            float wetRight = 0.0f;
            for (size_t j = 0; j < taps.size(); ++j)
            {
                wetLeft += gains.left[j] * tapValues[j];
                wetRight += gains.right[j] * tapValues[j];
            }

            // With one channel both statements land on the same sample, left first.
            left[i] = wetLeft * k + left[i];
            right[i] = wetRight * k + right[i];

            writeIndex = writeIndex + 1 < n ? writeIndex + 1 : 0;
        }
    }
}
