#pragma once

#include <juce_core/juce_core.h>

// The last 512 output samples per side, in ring order; readers copy them as stored.
struct ScopeRing
{
    static constexpr int size = 512;

    float leftRing[size] {};
    float rightRing[size] {};
    int ringIndex = 0;
    juce::SpinLock ringLock;
};
