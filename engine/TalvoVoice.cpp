#include "TalvoVoice.h"

TalvoVoice::TalvoVoice (ParamPointers& params, ModulationBank& bank, int& spreadCounter)
    : paramPointers (&params), modulationBank (&bank), voiceSpreadCounter (&spreadCounter)
{
}

bool TalvoVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TalvoSound*> (sound) != nullptr;
}

void TalvoVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    noteFrequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    phaseSine = 0.0;
    ampStage.store (AmpStage::Decay, std::memory_order_relaxed);
}

void TalvoVoice::stopNote (float, bool)
{
    ampStage.store (AmpStage::Idle, std::memory_order_relaxed);
    clearCurrentNote();
}

bool TalvoVoice::isVoiceActive() const
{
    return ampStage.load (std::memory_order_relaxed) != AmpStage::Idle;
}

void TalvoVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto value = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * phaseSine);
        phaseSine += noteFrequency / sampleRate;
        phaseSine -= std::floor (phaseSine);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addSample (c, i, value);
    }
}
