#pragma once

#include "NotePlayer.h"

#include <atomic>
#include <thread>

// The host's audio thread: plays phrase after phrase through the plug-in until told to stop.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& plugin, double sampleRate, int blockSize)
        : thread ([this, &plugin, sampleRate, blockSize]
                  {
                      NotePlayer player (plugin, blockSize);
                      while (! stopped.load())
                      {
                          player.schedule (makePhrase (sampleRate, player.getPosition()));
                          const auto check = player.render (phraseLength (sampleRate));
                          if (firstBadSample.isEmpty())
                              firstBadSample = check.firstBadSample;
                          ++phrases;
                      }
                  })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }

    juce::String firstBadSample; // read after stop()
    std::atomic<int> phrases { 0 };

private:
    std::atomic<bool> stopped { false };
    std::thread thread;
};
