#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// Zero-latency convolution with a long impulse at a small, even cost per block.
// The first taps are convolved directly, so blocks of any length pass without added latency;
// the rest of the impulse is cut into frequency-domain partitions that grow along it, and the
// transforms and products of each long partition are spread over the callbacks of its period
// instead of landing in one of them.
class ReverbConvolution
{
public:
    ReverbConvolution();
    ~ReverbConvolution();

    // Clears the history and keeps the loaded impulse. One engine runs per prepared channel, at
    // most two; blocks of any length are handled, so the block size is not needed.
    void prepare (const juce::dsp::ProcessSpec& setup);

    // Installs a one- or two-channel impulse recorded at the prepared rate, scaled the way
    // juce::dsp::Convolution scales with Normalise::yes. Allocates: call it while no audio runs.
    void loadImpulseResponse (juce::AudioBuffer<float>&& newImpulse);

    // A one-channel block is convolved with the first impulse channel; the second engine then
    // keeps its history unchanged, as the framework's convolution does.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // True once the input has been exactly zero for longer than the impulse and its partitions
    // reach: every stored value is zero, and zeros in give zeros out.
    bool isAtRest() const noexcept;

    // Work whose result is known to be zero is skipped unless this is false (tests compare both).
    bool skipsSilence = true;

private:
    class Channel;

    void rebuildChannels();

    juce::AudioBuffer<float> impulse;
    int numChannels = 2;
    std::vector<std::unique_ptr<Channel>> channels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbConvolution)
};
