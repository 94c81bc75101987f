// A small JACK client for the program tests: connects the named output ports to inputs of its own,
// listens for a while and reports what arrived:
//
//     TalvoJackProbe <seconds> <port>...
//
// Prints "frames=<n> nonfinite=<n> peak=<x>". Fails when a port does not appear within 10 s, when
// fewer than half the frames the time should bring arrived, or when any sample was not finite.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Listener
{
    std::vector<jack_port_t*> inputs;
    std::atomic<unsigned long long> frames { 0 };
    std::atomic<unsigned long long> nonFinite { 0 };
    std::atomic<float> peak { 0.0f };
};

int process (jack_nframes_t numFrames, void* arg)
{
    auto& listener = *static_cast<Listener*> (arg);
    unsigned long long bad = 0;
    float peak = listener.peak.load (std::memory_order_relaxed);

    for (auto* port : listener.inputs)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, numFrames));

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            if (! std::isfinite (samples[i]))
                ++bad;
            else
                peak = std::max (peak, std::abs (samples[i]));
        }
    }

    listener.nonFinite += bad;
    listener.peak.store (peak, std::memory_order_relaxed);
    listener.frames += numFrames;
    return 0;
}

bool waitForPort (jack_client_t* client, const char* name)
{
    for (int i = 0; i < 100; ++i)
    {
        if (jack_port_by_name (client, name) != nullptr)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: TalvoJackProbe <seconds> <port>...\n");
        return 2;
    }

    const double seconds = std::atof (argv[1]);
    jack_status_t status {};
    auto* client = jack_client_open ("TalvoJackProbe", JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    Listener listener;

    for (int i = 2; i < argc; ++i)
        listener.inputs.push_back (jack_port_register (client, ("in_" + std::to_string (i - 1)).c_str(),
                                                       JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    jack_set_process_callback (client, process, &listener);
    int result = jack_activate (client) == 0 ? 0 : 1;

    for (int i = 2; i < argc && result == 0; ++i)
    {
        if (! waitForPort (client, argv[i]))
        {
            std::fprintf (stderr, "no port %s\n", argv[i]);
            result = 1;
        }
        else if (jack_connect (client, argv[i], jack_port_name (listener.inputs[(size_t) i - 2])) != 0)
        {
            std::fprintf (stderr, "cannot connect %s\n", argv[i]);
            result = 1;
        }
    }

    const auto rate = jack_get_sample_rate (client);

    if (result == 0)
    {
        // Count only what arrives once every port is connected.
        listener.frames = 0;
        listener.nonFinite = 0;
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    }

    jack_deactivate (client);
    jack_client_close (client);

    const auto frames = listener.frames.load();
    const auto nonFinite = listener.nonFinite.load();
    std::printf ("frames=%llu nonfinite=%llu peak=%g\n", frames, nonFinite, (double) listener.peak.load());

    if (result == 0 && (double) frames < 0.5 * seconds * rate)
    {
        std::fprintf (stderr, "only %llu frames in %g s at %u Hz\n", frames, seconds, (unsigned) rate);
        result = 1;
    }

    return result == 0 && nonFinite == 0 ? 0 : 1;
}
