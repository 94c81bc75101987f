#include "LogoImage.h"

#include "TalvoBinaryData.h"

#include <cstring>

namespace
{
juce::uint32 crc32 (const juce::uint8* bytes, size_t numBytes)
{
    juce::uint32 crc = 0xffffffffu;

    for (size_t i = 0; i < numBytes; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

// The framework's PNG reader takes the process down at the first error its decoder raises (its
// error handler returns where it should jump), so a PNG that is cut short or altered, whose chunks
// run past the end or fail their checksums, must never reach it. Ends at IEND, IHDR first, at
// least one IDAT.
bool isIntactPng (const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    const size_t size = png.getSize();
    constexpr juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return false;

    bool sawImageData = false;

    for (size_t pos = sizeof (signature); pos + 12 <= size;)
    {
        const size_t length = juce::ByteOrder::bigEndianInt (bytes + pos);
        if (length > size - pos - 12)
            return false;

        const auto* type = bytes + pos + 4;
        if (crc32 (type, length + 4) != juce::ByteOrder::bigEndianInt (type + 4 + length))
            return false;

        const bool first = pos == sizeof (signature);
        if (first != (std::memcmp (type, "IHDR", 4) == 0))
            return false;

        sawImageData = sawImageData || std::memcmp (type, "IDAT", 4) == 0;

        if (std::memcmp (type, "IEND", 4) == 0)
            return sawImageData;

        pos += 12 + length;
    }

    return false;
}
} // namespace

juce::StringRef logoPngBase64()
{
    // The build's resource blocks end in a zero byte, so the text can be read in place.
    return TalvoBinaryData::logo_png_base64;
}

juce::Image decodeLogoImage (juce::StringRef base64)
{
    // A text that stops being base64 part-way leaves the bytes before it, which the check refuses.
    juce::MemoryOutputStream png;
    juce::Base64::convertFromBase64 (png, base64);

    if (! isIntactPng (png.getMemoryBlock()))
        return {};

    return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
}

juce::Image getLogoImage()
{
    static juce::Image logo;

    if (! logo.isValid())
        logo = decodeLogoImage (logoPngBase64());

    return logo;
}
