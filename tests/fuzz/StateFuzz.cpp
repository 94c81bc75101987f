#include "engine/TalvoAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
struct Host
{
    const juce::ScopedJuceInitialiser_GUI framework;
    TalvoAudioProcessor processor;
};

void check (bool condition, const char* id, float value, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "\"%s\" = %.9g: %s\n", id, (double) value, what);
    std::abort();
}

// Whatever was loaded, every parameter holds a value of its range, and what is saved loads back the same.
void checkParameters (TalvoAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto& spec : paramSpecs())
    {
        const float value = processor.paramState.getRawParameterValue (spec.id)->load();
        check (std::isfinite (value) && value >= spec.minimum && value <= spec.maximum, spec.id, value, "outside its range");
        values.push_back (value);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    // A value set afresh passes through the parameter's normalised form, which may move it by an ulp or two.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto* id = paramSpecs()[i].id;
        const float restored = processor.paramState.getRawParameterValue (id)->load();
        check (std::abs (restored - values[i]) <= 1.0e-5f * juce::jmax (1.0f, std::abs (values[i])), id, values[i],
               "not restored by its own saved block");
    }
}
} // namespace

// The fuzzing engine's entry point, which no header declares.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Host host;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    host.processor.setStateInformation (data, (int) size);
    checkParameters (host.processor);
    return 0;
}
