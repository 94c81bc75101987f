#include "FactoryPatches.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int numColumns = 31;

// The table's columns, in the parameter table's row order.
constexpr const char* columnIds[numColumns] {
    "waveA", "widthA", "levA", "waveB", "widthB", "levB", "detB", "ring", "song", "pwm", "noise", "surface", "depth",
    "glint", "fA", "fD", "hull", "a", "d", "s", "r", "bloom", "track", "touch", "flutter", "ensemble", "wide",
    "reverb", "bit", "out", "sub",
};

// Only the first patch lists "sub"; loading any other one clears it first.
constexpr float unlisted = std::numeric_limits<float>::quiet_NaN();

struct PatchRow
{
    const char* name;
    float values[numColumns];
};

const std::vector<PatchRow>& patchRows()
{
    // Each row in the column order above: waveA .. fD on the first line, hull .. sub on the second.
    static const std::vector<PatchRow> rows {
        { "RUVEDEV",    {  1.0f, 0.58f, 0.95f,   0.0f,  0.1f,  1.0f,  0.0f,  1.0f,  0.0f,  1.0f,  0.0f,  20.0f, 1800.0f,  0.0f, 0.004f,  2.87f,
                         0.88f,  1.65f,   3.0f, 0.79f,   1.8f,  0.0f,  0.0f,  0.0f, 0.23f, 0.51f,  1.0f, 0.74f, 0.18f, 0.87f,     0.0f } },
        { "Classic",    {  0.7f, 0.35f,  0.8f,  0.75f,  0.4f,  0.7f,  9.0f,  0.0f,  0.3f, 0.45f,  0.0f, 420.0f, 2600.0f,  0.2f,   0.3f,   1.2f,
                          0.1f,   0.5f,   0.8f,  0.8f,   1.8f,  0.5f, 0.55f, 0.35f, 0.15f,  0.8f, 0.85f,  0.5f, 0.15f, 0.72f, unlisted } },
        { "Damped",     { 0.05f,  0.5f, 0.85f,   0.1f,  0.5f, 0.75f,  8.0f,  0.0f,  0.3f,  0.3f, 0.04f,  90.0f,  850.0f, 0.35f, 0.045f,  0.55f,
                          0.2f,  0.05f,   0.4f,  0.8f,   1.4f,  0.6f,  0.6f, 0.65f, 0.05f,  0.7f,  0.8f, 0.45f, 0.28f, 0.72f, unlisted } },
        { "Calm",       {  0.8f, 0.35f,  0.6f,  0.85f,  0.3f,  0.5f, 10.0f,  0.0f, 0.15f, 0.15f,  0.0f,  30.0f,  750.0f,  0.1f,   0.3f,   1.0f,
                          0.9f,   1.2f,   1.0f,  0.8f,   2.8f, 0.55f,  0.3f,  0.3f,  0.3f, 0.85f,  0.9f,  0.6f, 0.35f, 0.75f, unlisted } },
        { "Stones",     { 0.04f, 0.48f, 0.94f,  0.51f, 0.72f, 0.88f,  2.0f, 0.42f, 0.18f, 0.48f,  0.0f, 254.0f,  239.0f, 0.78f, 0.039f, 0.068f,
                         0.66f, 0.658f,  1.09f, 0.44f,  2.85f, 0.63f, 0.58f, 0.49f, 0.25f, 0.32f, 0.99f, 0.56f, 0.18f, 0.72f, unlisted } },
        { "Short Pizz", { 0.59f, 0.76f, 0.92f, 0.775f, 0.56f, 0.87f,  4.0f,  0.0f,  0.0f, 0.22f, 0.05f, 417.0f,  213.0f,  0.0f, 0.004f,  1.34f,
                          1.0f, 0.062f, 0.613f,  0.0f, 0.643f, 0.56f, 0.35f, 0.28f,  0.1f, 0.31f, 0.69f, 0.12f, 0.27f, 0.72f, unlisted } },
        { "Sharpy",     { 0.59f, 0.76f, 0.92f, 0.775f, 0.56f, 0.87f,  4.0f,  0.0f, 0.18f, 0.22f,  0.0f,  99.0f,  507.0f,  0.4f, 0.004f,  0.03f,
                          1.0f, 0.062f,  1.02f, 0.47f, 0.643f, 0.56f, 0.35f,  0.0f,  0.1f, 0.41f,  1.0f, 0.37f, 0.05f, 0.72f, unlisted } },
        { "Radio FM",   { 0.15f,  0.5f,  0.9f,   0.6f, 0.35f,  0.5f,  5.0f,  0.0f,  0.1f, 0.15f,  0.0f, 300.0f, 5500.0f,  0.5f,  0.01f,  0.25f,
                         0.05f, 0.005f,  0.35f, 0.15f,   0.4f,  0.1f,  0.6f,  0.6f,  0.0f,  0.3f,  0.6f,  0.2f,  0.0f, 0.72f, unlisted } },
        { "Full Body",  { 0.25f,  0.5f,  0.8f,   0.3f, 0.55f, 0.75f,  6.0f,  0.0f,  0.4f, 0.25f,  0.0f, 120.0f, 1800.0f, 0.15f,   0.8f,   1.5f,
                          0.4f,   1.4f,   1.2f, 0.85f,   2.5f, 0.55f,  0.4f,  0.3f,  0.1f, 0.75f,  0.9f, 0.55f,  0.0f, 0.72f, unlisted } },
        { "Thin Bin",   {  0.1f,  0.5f, 0.85f,  0.65f,  0.4f,  0.6f, 13.0f, 0.65f, 0.05f,  0.1f,  0.0f, 400.0f, 6000.0f,  0.7f, 0.005f,   0.6f,
                          0.0f, 0.005f,   1.0f, 0.05f,   1.2f,  0.0f,  0.5f,  0.4f,  0.0f,  0.4f,  0.7f,  0.4f,  0.0f, 0.68f, unlisted } },
        { "Flash",      { 0.75f,  0.3f,  0.9f,   0.8f, 0.28f,  0.7f, 11.0f,  0.0f,  0.1f,  0.1f, 0.05f,  20.0f,  380.0f, 0.55f,  0.05f,   0.4f,
                          0.1f,  0.02f,   0.5f,  0.6f,   0.8f,  0.2f,  0.2f,  0.7f,  0.0f,  0.2f,  0.5f, 0.15f,  0.1f, 0.75f, unlisted } },
        { "Phaser",     { 0.35f, 0.55f,  0.6f,   0.4f,  0.6f, 0.55f,  4.0f,  0.0f,  0.3f, 0.35f, 0.08f, 200.0f, 2400.0f,  0.2f,   0.6f,   1.8f,
                         0.85f,   0.9f,   1.5f,  0.7f,   3.5f,  0.5f,  0.5f,  0.4f,  0.2f, 0.65f, 0.95f,  0.7f,  0.0f,  0.7f, unlisted } },
        { "Bright Ph",  { 0.15f,  0.5f, 0.85f,   0.2f,  0.5f,  0.8f, 14.0f,  0.0f, 0.25f,  0.2f,  0.0f, 150.0f, 3200.0f, 0.25f,  0.15f,   0.9f,
                         0.15f,  0.25f,   0.8f, 0.75f,   1.6f, 0.35f, 0.55f,  0.4f, 0.05f,  0.6f, 0.85f,  0.4f,  0.0f, 0.72f, unlisted } },
        { "Thin Pha",   { 0.85f, 0.25f,  0.8f,   0.9f,  0.2f, 0.65f,  8.0f,  0.2f,  0.0f, 0.05f, 0.15f, 250.0f, 4500.0f,  0.4f,  0.01f,   0.3f,
                          0.0f,  0.01f,   0.4f,  0.4f,   0.5f,  0.1f,  0.4f,  0.5f,  0.0f,  0.3f,  0.6f, 0.25f, 0.55f, 0.65f, unlisted } },
        { "Swell",      {  0.3f,  0.5f, 0.85f,  0.35f, 0.55f, 0.75f,  6.0f,  0.0f,  0.3f, 0.15f,  0.0f,  80.0f, 1200.0f,  0.3f,   1.8f,   2.5f,
                          0.2f,   2.2f,   1.5f,  0.9f,   3.0f,  0.7f,  0.3f,  0.3f,  0.1f,  0.6f,  0.8f,  0.5f,  0.0f, 0.72f, unlisted } },
        { "Noizy",      {  0.5f,  0.5f,  0.3f,   0.5f,  0.5f,  0.2f,  3.0f,  0.0f, 0.15f,  0.4f,  0.6f, 350.0f, 2800.0f,  0.2f,   0.5f,   1.5f,
                          0.0f,   1.0f,   1.2f,  0.5f,   2.5f,  0.3f,  0.2f,  0.3f, 0.15f,  0.5f,  0.9f,  0.6f,  0.0f, 0.68f, unlisted } },
        { "Clavi Shrt", { 0.05f,  0.5f, 0.95f,   0.1f,  0.5f,  0.4f,  2.0f,  0.0f,  0.0f,  0.1f,  0.0f, 180.0f, 5000.0f, 0.35f, 0.004f,  0.15f,
                          0.0f, 0.004f,  0.25f,  0.0f,   0.3f,  0.0f,  0.6f, 0.65f,  0.0f, 0.15f,  0.5f, 0.15f,  0.0f, 0.72f, unlisted } },
        { "Strings",    {  0.3f,  0.5f,  0.8f,  0.32f, 0.52f, 0.75f,  9.0f,  0.0f, 0.35f, 0.25f,  0.0f, 140.0f, 2000.0f,  0.2f,   0.3f,   1.0f,
                         0.25f,   0.6f,   0.9f,  0.7f,   2.0f,  0.5f, 0.45f,  0.4f,  0.2f,  1.0f,  1.0f, 0.45f,  0.0f,  0.7f, unlisted } },
        { "Sine",       {  0.0f,  0.1f,  0.0f,   0.0f,  0.1f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  20.0f,  100.0f,  0.0f, 0.004f,  0.03f,
                         0.83f,   1.4f,  2.35f, 0.85f,  2.15f,  0.0f,  0.0f,  0.0f, 0.16f, 0.84f, 0.65f, 0.55f,  0.0f, 0.33f, unlisted } },
    };
    return rows;
}

FactoryPatch patchFromRow (const PatchRow& row)
{
    FactoryPatch patch;
    for (int column = 0; column < numColumns; ++column)
        if (! std::isnan (row.values[column]))
            patch[columnIds[column]] = row.values[column];
    return patch;
}
} // namespace

const std::vector<juce::String>& factoryPatchNames()
{
    static const std::vector<juce::String> names = []
    {
        std::vector<juce::String> list;
        for (const auto& row : patchRows())
            list.emplace_back (row.name);
        return list;
    }();
    return names;
}

const std::vector<FactoryPatch>& factoryPatches()
{
    static const std::vector<FactoryPatch> patches = []
    {
        std::vector<FactoryPatch> list;
        for (const auto& row : patchRows())
            list.push_back (patchFromRow (row));
        return list;
    }();
    return patches;
}

const std::vector<PatchCategory> patchCategories {
    { "Full", { 0, 8, 12, 1, 14, 17 } },
    { "Mellow", { 2, 3, 4, 18 } },
    { "Short", { 16, 5, 7, 15, 9 } },
    { "Swell", { 10, 11, 6, 13 } },
};

void writeParameterValues (juce::AudioProcessorValueTreeState& store, const FactoryPatch& values)
{
    for (const auto& [id, value] : values)
    {
        if (auto* parameter = store.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
    }
}
