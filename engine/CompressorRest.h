#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Tells when the framework's compressor holds an envelope of exactly zero, which it does not show.
// Its peak envelope never rises above the largest input it has had; on zeros it shrinks by at most
// its release factor per sample until, with denormals flushed, it becomes exactly zero. From then
// on a block of zeros passes it unchanged (a gain of 1 on each zero) and leaves the envelope at zero.
class CompressorRest
{
public:
    // The compressor has just been reset, with this release time at this rate.
    void prepare (double sampleRate, float releaseMilliseconds) noexcept;

    // Called with every block just before the compressor would process it: true when processing
    // it would change neither the block nor the compressor.
    bool passesUnchanged (const juce::AudioBuffer<float>& block) noexcept;

    // True while the envelope is known to be exactly zero.
    bool isResting() const noexcept { return resting; }

private:
    juce::int64 zerosToRest() const noexcept;

    // An upper bound of the natural logarithm of the release factor, rounding included.
    double logReleaseFactor = 0.0;
    // No envelope value since the compressor last rested has exceeded this.
    float envelopeBound = 0.0f;
    // Zero samples since the last one that was not, all of them with denormals flushed.
    juce::int64 zerosSince = 0;
    bool resting = true;
};
