#pragma once

#include <juce_core/juce_core.h>

// The last 512 output samples per side, in ring order; readers copy them as stored.
struct ScopeRing
{
    static constexpr int size = 512;

    float leftRing[size] {};
    float rightRing[size] {};
    int ringIndex = 0;
    // Readers hold it while they copy; the audio thread only tries it and skips a block's write
    // rather than wait.
    juce::SpinLock ringLock;
};
