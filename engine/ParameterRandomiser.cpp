#include "ParameterRandomiser.h"

#include "FactoryPatches.h"

#include <cmath>

namespace
{
enum class Curve
{
    Linear,      // start + spread × u
    Exponential  // start × spread^u
};

struct DrawRow
{
    const char* id;
    Curve curve;
    float start;
    float spread;
    // A first draw below this gives 0 and no second draw; 0 leaves the row ungated.
    float gate = 0.0f;
};

// The draw order fixes which number goes to which parameter. Each spread is the single-precision
// difference of its range's ends, hence 0.70000005 rather than 0.7.
constexpr DrawRow drawRows[] {
    { "waveA", Curve::Linear, 0.0f, 1.0f },
    { "widthA", Curve::Linear, 0.15f, 0.70000005f },
    { "levA", Curve::Linear, 0.55f, 0.39999998f },
    { "waveB", Curve::Linear, 0.0f, 1.0f },
    { "widthB", Curve::Linear, 0.15f, 0.70000005f },
    { "levB", Curve::Linear, 0.2f, 0.7f },
    { "detB", Curve::Linear, 0.0f, 18.0f },
    { "ring", Curve::Linear, 0.2f, 0.8f, 0.6f },
    { "song", Curve::Linear, 0.0f, 0.7f },
    { "pwm", Curve::Linear, 0.0f, 0.7f },
    { "noise", Curve::Linear, 0.05f, 0.25f, 0.7f },
    { "surface", Curve::Linear, 20.0f, 880.0f },
    { "depth", Curve::Exponential, 200.0f, 40.0f },
    { "glint", Curve::Linear, 0.0f, 0.8f },
    { "hull", Curve::Linear, 0.0f, 0.9f },
    { "fA", Curve::Exponential, 0.004f, 250.0f },
    { "fD", Curve::Exponential, 0.05f, 40.0f },
    { "track", Curve::Linear, 0.2f, 0.6f },
    { "touch", Curve::Linear, 0.2f, 0.6f },
    { "a", Curve::Exponential, 0.004f, 300.0f },
    { "d", Curve::Linear, 0.1f, 1.4f },
    { "s", Curve::Linear, 0.3f, 0.59999996f },
    { "r", Curve::Exponential, 0.1f, 40.0f },
    { "bloom", Curve::Linear, 0.0f, 1.0f },
    { "ensemble", Curve::Linear, 0.2f, 0.8f },
    { "wide", Curve::Linear, 0.3f, 0.7f },
    { "reverb", Curve::Linear, 0.1f, 0.59999996f },
    { "bit", Curve::Linear, 0.1f, 0.4f, 0.5f },
    { "flutter", Curve::Linear, 0.1f, 0.4f, 0.4f },
};

float drawValue (const DrawRow& row, juce::Random& random)
{
    if (row.gate > 0.0f && random.nextFloat() < row.gate)
        return 0.0f;

    const auto u = random.nextFloat();
    return row.curve == Curve::Linear ? row.start + row.spread * u
                                      : row.start * std::pow (row.spread, u);
}
} // namespace

void randomiseParameters (juce::AudioProcessorValueTreeState& store, juce::Random& random)
{
    FactoryPatch values;
    for (const auto& row : drawRows)
        values[row.id] = drawValue (row, random);

    writeParameterValues (store, values);
}
