/*
 * Derives from the parameter table the values and texts that tests expect a host to see.
 */
#include "ParameterRule.h"

#include <cmath>
#include <cstring>

namespace
{
bool isLogarithmic (const ParamSpec& spec)
{
    return spec.format == ParamFormat::Frequency || spec.format == ParamFormat::Time;
}
} // namespace

float realFromNormalised (const ParamSpec& spec, float normalised)
{
    // A range of 20 to 20000 gives 20 * 1000^0.5, about 632, at 0.5, where a linear map would give
    // 10010. The minimum must be above zero.
    if (isLogarithmic (spec))
        return spec.minimum * std::pow (spec.maximum / spec.minimum, normalised);
    return spec.minimum + (spec.maximum - spec.minimum) * normalised;
}

float normalisedFromReal (const ParamSpec& spec, float real)
{
    if (isLogarithmic (spec))
        return std::log (real / spec.minimum) / std::log (spec.maximum / spec.minimum);
    return (real - spec.minimum) / (spec.maximum - spec.minimum);
}

juce::String expectedText (const ParamSpec& spec, float normalised)
{
    return formatParamValue (spec.format, realFromNormalised (spec, normalised));
}

int tableIndex (const char* id)
{
    const auto& specs = paramSpecs();
    const auto row = std::find_if (specs.begin(), specs.end(),
                                   [id] (const ParamSpec& spec) { return std::strcmp (spec.id, id) == 0; });
    // Where assertions are off, an unknown id yields the table's size, one past the last row.
    jassert (row != specs.end());
    return (int) std::distance (specs.begin(), row);
}
