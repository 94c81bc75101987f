#include "Typefaces.h"

#include "TalvoBinaryData.h"

namespace
{
uint32_t readBigEndian (const uint8_t* bytes, int numBytes)
{
    uint32_t value = 0;
    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The sfnt tag, and a table directory whose tables all lie inside the block: enough for the
// font reader to open a face instead of reading through a null one.
bool looksLikeAFont (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < 12)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    static constexpr const char* sfntTags[] { "\x00\x01\x00\x00", "true", "OTTO" };

    if (std::none_of (std::begin (sfntTags), std::end (sfntTags),
                      [bytes] (const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }))
        return false;

    const auto numTables = (size_t) readBigEndian (bytes + 4, 2);
    if (numTables == 0 || 12 + numTables * 16 > numBytes)
        return false;

    for (size_t t = 0; t < numTables; ++t)
    {
        const auto* record = bytes + 12 + t * 16;
        const auto offset = (uint64_t) readBigEndian (record + 8, 4);
        const auto length = (uint64_t) readBigEndian (record + 12, 4);
        if (offset + length > numBytes)
            return false;
    }

    return true;
}

juce::Typeface::Ptr loadEmbedded (const char* data, int numBytes)
{
    return createTypefaceFromFontData (data, (size_t) numBytes);
}
} // namespace

juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t numBytes)
{
    if (! looksLikeAFont (data, numBytes))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, numBytes);
}

juce::Typeface::Ptr getDmMonoRegular()
{
    static const juce::Typeface::Ptr typeface = loadEmbedded (TalvoBinaryData::DMMonoRegular_ttf, TalvoBinaryData::DMMonoRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getDmMonoLight()
{
    static const juce::Typeface::Ptr typeface = loadEmbedded (TalvoBinaryData::DMMonoLight_ttf, TalvoBinaryData::DMMonoLight_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowLight()
{
    static const juce::Typeface::Ptr typeface = loadEmbedded (TalvoBinaryData::BarlowLight_ttf, TalvoBinaryData::BarlowLight_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowThin()
{
    static const juce::Typeface::Ptr typeface = loadEmbedded (TalvoBinaryData::BarlowThin_ttf, TalvoBinaryData::BarlowThin_ttfSize);
    return typeface;
}

juce::Font makeFont (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}
