/*
 * Describes the plug-in's parameters and links them to the engine. ParamSpec rows hold each
 * parameter's range and presentation, the text functions convert values under a row's format, and
 * the layout function supplies what a JUCE value tree store is constructed from. Once that store
 * exists, cacheParamPointers connects ParamPointers to it.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <vector>

// Writing and reading a text both depend on this choice, so a new format has to be handled in both
// directions.
enum class ParamFormat : int
{
    Percent = 0,
    Frequency = 1,
    Time = 2,
    Cents = 3,
    SawPulse = 4
};

struct ParamSpec
{
    // The four text fields are borrowed pointers, so their characters must outlive the spec, as
    // string literals do.
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    float skew;
    ParamFormat format;
    int tab;
    const char* section;
    const char* hint;
};

const std::vector<ParamSpec>& paramSpecs();

juce::String formatParamValue (ParamFormat format, float value);

// Reads back the texts formatParamValue writes; any other text reads as a plain number.
float parseParamValue (ParamFormat format, const juce::String& text);

// A free function, so it can run in a constructor's initialiser list before the store exists.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Raw store values in real units, in the engine's order ("sub" follows "hull").
struct ParamPointers
{
    // Null until assigned. Each load is atomic by itself, but loads of several fields do not form
    // one consistent snapshot.
    std::atomic<float>* waveA = nullptr;
    std::atomic<float>* widthA = nullptr;
    std::atomic<float>* levA = nullptr;
    std::atomic<float>* waveB = nullptr;
    std::atomic<float>* widthB = nullptr;
    std::atomic<float>* levB = nullptr;
    std::atomic<float>* detB = nullptr;
    std::atomic<float>* ring = nullptr;
    std::atomic<float>* song = nullptr;
    std::atomic<float>* pwm = nullptr;
    std::atomic<float>* noise = nullptr;
    std::atomic<float>* surface = nullptr;
    std::atomic<float>* depth = nullptr;
    std::atomic<float>* glint = nullptr;
    std::atomic<float>* fA = nullptr;
    std::atomic<float>* fD = nullptr;
    std::atomic<float>* hull = nullptr;
    std::atomic<float>* sub = nullptr;
    std::atomic<float>* a = nullptr;
    std::atomic<float>* d = nullptr;
    std::atomic<float>* s = nullptr;
    std::atomic<float>* r = nullptr;
    std::atomic<float>* bloom = nullptr;
    std::atomic<float>* track = nullptr;
    std::atomic<float>* touch = nullptr;
    std::atomic<float>* flutter = nullptr;
    std::atomic<float>* ensemble = nullptr;
    std::atomic<float>* wide = nullptr;
    std::atomic<float>* reverb = nullptr;
    std::atomic<float>* bit = nullptr;
    std::atomic<float>* out = nullptr;
};

// The store must outlive the pointers, since they refer to values it owns.
void cacheParamPointers (ParamPointers& pointers, juce::AudioProcessorValueTreeState& store);
