#include "TalvoAudioProcessor.h"

#include "ReverbImpulse.h"
#include "StateBlock.h"

namespace
{
constexpr int numVoices = 8;
constexpr int pieceMidiBytes = 16384;

using Gain = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// block = (wet x reverb + dry x block) x output, each gain stepping once per sample for all channels.
// Away from a ramp the gains stand still, and each channel takes one pass that vectorises.
void mixReverb (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& reverb, Gain& dry, Gain& wet, Gain& output)
{
    const int n = block.getNumSamples();
    const int numChannels = block.getNumChannels();

    if (! (dry.isSmoothing() || wet.isSmoothing() || output.isSmoothing()))
    {
        const float d = dry.getTargetValue(), w = wet.getTargetValue(), g = output.getTargetValue();
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = block.getWritePointer (c);
            const auto* in = reverb.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                out[i] = (w * in[i] + d * out[i]) * g;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float d = dry.getNextValue();
        const float w = wet.getNextValue();
        const float g = output.getNextValue();

        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = block.getWritePointer (c);
            out[i] = (w * reverb.getSample (c, i) + d * out[i]) * g;
        }
    }
}
} // namespace

TalvoAudioProcessor::TalvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      paramState (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    cacheParamPointers (paramPointers, paramState);

    synth.clearVoices();
    for (int i = 0; i < numVoices; ++i)
    {
        // The synthesiser takes ownership and deletes the voice; voiceList only keeps the concrete
        // type within reach for prepareToPlay.
        auto* voice = new TalvoVoice (paramPointers, modulationBank, voiceSpreadCounter);
        voiceList.push_back (voice);
        synth.addVoice (voice);
    }

    synth.clearSounds();
    synth.addSound (new TalvoSound());
    // With all eight voices sounding, a ninth note takes one over instead of being dropped.
    synth.setNoteStealingEnabled (true);
}

void TalvoAudioProcessor::prepareToPlay (double sampleRate, int maximumBlock)
{
    // A host that announces no block size still gets buffers, so no block grows them later.
    const int preparedSize = juce::jmax (1, maximumBlock);

    synth.setCurrentPlaybackSampleRate (sampleRate);

    const float filterSmoothCoeff = 1.0f - std::exp (-32.0f / ((float) sampleRate * 0.015f));
    const int subRampSteps = (int) std::floor (sampleRate * 0.02);
    const int declickLength = juce::jmax (1, (int) (sampleRate * 0.005));

    for (auto* voice : voiceList)
    {
        voice->sampleRate = sampleRate;
        for (auto* filter : { &voice->highPass, &voice->lowPass })
        {
            filter->s1 = 0.0f;
            filter->s2 = 0.0f;
            filter->rampRemaining = 0;
        }
        voice->filterSmoothCoeff = filterSmoothCoeff;
        voice->subLevel.reset (subRampSteps);
        voice->setDeclickLength (declickLength);
    }

    for (auto* buffer : { &modulationBank.vibratoBuffer, &modulationBank.wowBuffer, &modulationBank.flutterBuffer,
                          &modulationBank.pulseWidthBufferA, &modulationBank.pulseWidthBufferB })
        buffer->resize ((size_t) preparedSize);

    ensembleChorus.prepare (sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedSize, 2 };
    reverbConvolution.prepare (spec);
    reverbConvolution.loadImpulseResponse (buildReverbImpulse (sampleRate, 5.0f));

    outputCompressor.prepare (spec);
    outputCompressor.setThreshold (-9.0f);
    outputCompressor.setRatio (12.0f);
    outputCompressor.setAttack (3.0f);
    outputCompressor.setRelease (250.0f);
    compressorRest.prepare (sampleRate, 250.0f);

    reverbBuffer.setSize (2, preparedSize);

    for (auto* gain : { &outGain, &dryGain, &wetGain })
        gain->reset (sampleRate, 0.05);

    {
        const juce::SpinLock::ScopedLockType lock (scopeRing.ringLock);
        scopeRing.ringIndex = 0;
        std::fill (std::begin (scopeRing.leftRing), std::end (scopeRing.leftRing), 0.0f);
        std::fill (std::begin (scopeRing.rightRing), std::end (scopeRing.rightRing), 0.0f);
    }

    outputLevel.store (0.0f, std::memory_order_relaxed);

    preparedBlockSize = preparedSize;
    pieceMidi.ensureSize (pieceMidiBytes);
}

void TalvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    buffer.clear();

    // The VST3 client lets a host process before it activates the plug-in: nothing is sized yet.
    if (preparedBlockSize == 0)
        return;

    // The modulation and reverb copy buffers hold only the prepared maximum.
    if (buffer.getNumSamples() <= preparedBlockSize)
    {
        processPiece (buffer, midi);
        return;
    }

    processInPieces (buffer, midi);
}

void TalvoAudioProcessor::processInPieces (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int total = buffer.getNumSamples();
    float peak = 0.0f;

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        pieceMidi.clear();
        for (const auto event : midi)
            if (event.samplePosition >= start && event.samplePosition < start + length)
                pieceMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);

        processPiece (piece, pieceMidi);
        peak = juce::jmax (peak, outputLevel.load (std::memory_order_relaxed));
    }

    outputLevel.store (peak, std::memory_order_relaxed);
}

void TalvoAudioProcessor::processPiece (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const int n = block.getNumSamples();

    // The voices run at the synthesiser's prepared rate; the modulation must match it. Only a
    // sounding voice reads the signals, and only a note-on in this block's events starts one.
    if (skipsSilence && midi.isEmpty() && ! anyVoiceSounds())
        advanceModulation (modulationBank, n, synth.getSampleRate());
    else
        fillModulation (modulationBank, n, synth.getSampleRate(), paramPointers.pwm->load());

    synth.renderNextBlock (block, midi, 0, n);

    ensembleChorus.process (block, paramPointers.ensemble->load());

    reverbBuffer.makeCopyOf (block, true);
    juce::dsp::AudioBlock<float> reverbBlock (reverbBuffer);
    reverbConvolution.process (juce::dsp::ProcessContextReplacing<float> (reverbBlock));

    const float r = paramPointers.reverb->load();
    const float o = paramPointers.out->load();
    dryGain.setTargetValue (juce::jmax (0.4f, 1.0f - 0.6f * r));
    wetGain.setTargetValue (2.4f * r);
    outGain.setTargetValue (0.6f * o);

    mixReverb (block, reverbBuffer, dryGain, wetGain, outGain);
    const int numChannels = block.getNumChannels();

    // The rest is followed whether or not it is used, so that skipping may be turned on at any time.
    if (! (compressorRest.passesUnchanged (block) && skipsSilence))
    {
        juce::dsp::AudioBlock<float> outputBlock (block);
        outputCompressor.process (juce::dsp::ProcessContextReplacing<float> (outputBlock));
    }

    // An empty block leaves the read-outs as the last block with samples left them.
    if (n > 0)
    {
        outputLevel.store (block.getMagnitude (0, n), std::memory_order_relaxed);
        pushScope (block.getReadPointer (0), block.getReadPointer (numChannels > 1 ? 1 : 0), n);
    }
}

bool TalvoAudioProcessor::anyVoiceSounds() const noexcept
{
    return std::any_of (voiceList.begin(), voiceList.end(), [] (const TalvoVoice* voice) { return voice->isVoiceActive(); });
}

void TalvoAudioProcessor::setSkipsSilence (bool shouldSkip) noexcept
{
    skipsSilence = shouldSkip;
    ensembleChorus.skipsSilence = shouldSkip;
    reverbConvolution.skipsSilence = shouldSkip;
}

void TalvoAudioProcessor::pushScope (const float* left, const float* right, int numSamples)
{
    // The audio thread never waits for the editor: while it copies the rings, this block is not shown.
    const juce::SpinLock::ScopedTryLockType lock (scopeRing.ringLock);
    if (! lock.isLocked())
        return;

    // In runs up to the rings' end; a block longer than the rings leaves its last samples in them.
    for (int done = 0; done < numSamples;)
    {
        const int length = juce::jmin (numSamples - done, ScopeRing::size - scopeRing.ringIndex);
        std::copy (left + done, left + done + length, scopeRing.leftRing + scopeRing.ringIndex);
        std::copy (right + done, right + done + length, scopeRing.rightRing + scopeRing.ringIndex);
        scopeRing.ringIndex = (scopeRing.ringIndex + length) % ScopeRing::size;
        done += length;
    }
}

void TalvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateBlock (paramState, destData);
}

void TalvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that readStateBlock rejects leaves the current parameters as they are.
    readStateBlock (paramState, data, sizeInBytes);
}

bool TalvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TalvoAudioProcessor();
}
