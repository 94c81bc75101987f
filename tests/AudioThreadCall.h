#pragma once

#include "AllocationCounter.h"
#include "engine/TalvoAudioProcessor.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

// One processBlock call made on a thread of its own, as a host's audio thread makes it.
struct AudioThreadCall
{
    TalvoAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    long allocations = -1; // counted on the audio thread, during the call
};

// False when the call has not returned within the limit. Such a call may never return: its thread is
// left running, and the call is let go of, so that what the thread works on outlives the test.
inline bool returnsWithin (std::chrono::milliseconds limit, std::unique_ptr<AudioThreadCall>& call)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread audioThread ([target = call.get(), done]
    {
        {
            const AllocationCount count;
            target->processor.processBlock (target->buffer, target->midi);
            target->allocations = count.count();
        }
        done->set_value();
    });

    if (finished.wait_for (limit) == std::future_status::ready)
    {
        audioThread.join();
        return true;
    }

    audioThread.detach();
    call.release();
    return false;
}
