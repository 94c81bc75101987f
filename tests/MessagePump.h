#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The framework's own one-message step (Linux message loop); the shared code is built without
// the modal-loop helpers that would wrap it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Dispatches this thread's messages (timer callbacks among them) until done() holds or timeoutMs
// has passed; returns whether done() held.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

inline void pumpMessages (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
