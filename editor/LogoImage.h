#pragma once

#include <juce_graphics/juce_graphics.h>

// The maker's logo as embedded by the build: a PNG in standard base64 on one line.
juce::StringRef logoPngBase64();

// The picture the base64 text holds, or an empty image when it holds none.
juce::Image decodeLogoImage (juce::StringRef base64);

// The logo, decoded on the first call that succeeds and shared from then on: copies share their
// pixels. Empty, and decoded again at the next call, while the data yields no picture.
juce::Image getLogoImage();
