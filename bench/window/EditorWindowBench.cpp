// What a user pays for the open editor: the built plug-in loaded as a host loads it, its editor in
// a real window on the display, while eight voices play in real time. The figure is the host's
// message thread (where the plug-in's timer, painting and drawing to the window run) as a share
// of one core, beside the same host with the editor closed. Needs a display:
// scripts/window-bench.sh runs it on a virtual one.
//   TalvoWindowBench [--settle_seconds=6] [--measure_seconds=20] [--bundle=<Talvo.vst3>] [benchmark flags]
#include "HeldChord.h"
#include "tests/MessagePump.h"
#include "tests/host/HostWindow.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <iostream>

namespace
{
struct Options
{
    double settleSeconds = 6.0;
    double measureSeconds = 20.0;
    juce::String bundle = TALVO_VST3_BUNDLE;
};

Options options;
bool anyFailed = false;

// The run then ends with a failure, so that a smoke run notices a window that never showed.
void fail (benchmark::State& state, const juce::String& why)
{
    anyFailed = true;
    state.SkipWithError (why.toRawUTF8());
}

struct CpuTimes
{
    double user = 0.0, system = 0.0;
};

double seconds (const timeval& t)
{
    return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6;
}

CpuTimes messageThreadCpu()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return { seconds (usage.ru_utime), seconds (usage.ru_stime) };
}

// A process's arguments, which /proc separates by zero bytes.
std::vector<std::string> argumentsOf (const juce::File& process)
{
    std::ifstream in (process.getChildFile ("cmdline").getFullPathName().toStdString());
    std::vector<std::string> args;
    for (std::string arg; std::getline (in, arg, '\0');)
        args.push_back (arg);
    return args;
}

// The virtual X server that serves this display: the other part of what the window costs.
int xServerPid()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr)
        return 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto args = argumentsOf (entry.getFile());
        if (args.size() > 1 && juce::String (args[0]).endsWith ("Xvfb") && args[1] == display)
            return entry.getFile().getFileName().getIntValue();
    }
    return 0;
}

double processCpuSeconds (int pid)
{
    if (pid == 0)
        return 0.0;

    // The fields after the command's closing parenthesis; user and system time are the 12th and 13th.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    juce::StringArray fields;
    fields.addTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    fields.removeEmptyStrings();
    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    return (double) ticks / (double) sysconf (_SC_CLK_TCK);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, options.bundle);
    if (found.isEmpty())
    {
        error = "no plug-in in " + options.bundle;
        return {};
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    return formats.createPluginInstance (*found.getFirst(), heldChord::rate, heldChord::blockSize, error);
}

// A host's event loop: it sleeps until the display, a timer or a message wakes it and dispatches
// what came. (The framework's runDispatchLoopUntil wakes every millisecond, which no host pays.)
void runHostLoopFor (double secondsToRun)
{
    bool done = false;
    juce::Timer::callAfterDelay (juce::roundToInt (secondsToRun * 1000.0), [&done] { done = true; });

    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Lets the host run for the settling time, then measures its message thread (and the X server)
// over the measuring time.
void measureHost (benchmark::State& state, int xServer)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        runHostLoopFor (options.settleSeconds);
        state.ResumeTiming();

        const auto cpuStart = messageThreadCpu();
        const double xStart = processCpuSeconds (xServer);
        const double wallStart = juce::Time::getMillisecondCounterHiRes();

        runHostLoopFor (options.measureSeconds);

        const auto cpuEnd = messageThreadCpu();
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;
        const double user = cpuEnd.user - cpuStart.user, system = cpuEnd.system - cpuStart.system;

        state.counters["message_thread_core_%"] = 100.0 * (user + system) / wall;
        state.counters["user_%"] = 100.0 * user / wall;
        state.counters["system_%"] = 100.0 * system / wall;
        if (xServer != 0)
            state.counters["x_server_core_%"] = 100.0 * (processCpuSeconds (xServer) - xStart) / wall;
        state.counters["measured_s"] = wall;
    }
}

std::unique_ptr<juce::AudioPluginInstance> loadPreparedPlugin (benchmark::State& state)
{
    juce::String error;
    auto plugin = loadPlugin (error);
    if (plugin == nullptr)
        fail (state, error);
    else
        plugin->prepareToPlay (heldChord::rate, heldChord::blockSize);
    return plugin;
}
} // namespace

// The same host and sound with the editor closed: what the host pays without it.
static void hostWithoutEditor (benchmark::State& state)
{
    if (auto plugin = loadPreparedPlugin (state))
    {
        heldChord::Player player (*plugin);
        measureHost (state, 0);
    }
}
BENCHMARK (hostWithoutEditor)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

static void editorInAWindow (benchmark::State& state)
{
    XDisplay x;
    if (x.display == nullptr)
        return fail (state, "no display: run under tests/run-with-display.sh");

    auto plugin = loadPreparedPlugin (state);
    if (plugin == nullptr)
        return;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return fail (state, "the plug-in made no editor");

    {
        heldChord::Player player (*plugin);
        HostWindow window (*editor);

        const juce::Colour sidebar (0xff867d95);
        if (! pumpHostUntil ([&] { return x.pixelAt ({ 3, 400 }) == sidebar; }, 10000))
            return fail (state, "the plug-in's drawing never reached the window");

        measureHost (state, xServerPid());
        window.removeChildComponent (editor.get());
    }

    editor.reset();
    plugin->releaseResources();
}
BENCHMARK (editorInAWindow)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg.startsWith ("--settle_seconds="))
            options.settleSeconds = arg.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (arg.startsWith ("--measure_seconds="))
            options.measureSeconds = arg.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (arg.startsWith ("--bundle="))
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arg.fromFirstOccurrenceOf ("=", false, false)).getFullPathName();
        else
        {
            std::cerr << "unknown argument " << argv[i] << "\n";
            return 2;
        }
    }

    // This thread is the host's message thread, as in a host: the plug-in's editor runs here.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyFailed ? 1 : 0;
}
