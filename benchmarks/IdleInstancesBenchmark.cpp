#include "PlainVst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

/*  What idle instances cost the machine: CPU time and context switches per
    second of a process holding 1 or 16 instances that neither play nor change,
    created, connected and activated through the VST3 interfaces as a DAW does.

    Each measurement runs in a child process of its own that loads one bundle, so
    that bundles of different builds, each with its own copy of the framework and
    its plug-in message thread, are measured side by side in one run: within each
    iteration the bundles are measured in turn, so a shared machine's changing load
    hits them alike, and the summary gives the medians over the repetitions and each
    bundle's ratio to the first. Bundles are given as label=path arguments after the
    benchmark's own; without any, this build's bundle is measured alone. The label
    "direct" with no path stands for this build's processors made directly in a
    process running JUCE's message loop, without a wrapper and the wrapper's
    plug-in message thread, whose own wake-ups would otherwise dominate.

    Context switches count every time a thread of the process gave up the CPU or
    had it taken; a thread that wakes up and sleeps again costs one voluntary switch,
    so the voluntary count is the process's wake-ups. */
namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto settleTime = std::chrono::seconds (1);
constexpr auto measuredTime = std::chrono::seconds (3);
constexpr int repetitions = 3;
constexpr const char* directLabel = "direct";

struct Bundle
{
    std::string label, path;
};

struct IdleCost
{
    bool measured = false;
    double cpuMsPerSecond = 0.0;
    double switchesPerSecond = 0.0;
    double wakeupsPerSecond = 0.0;
};

double seconds (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; }

/** What the whole process spent between two readings of its usage. */
IdleCost costOver (const rusage& before, const rusage& after, double elapsed)
{
    const auto cpu = seconds (after.ru_utime) + seconds (after.ru_stime) - seconds (before.ru_utime) - seconds (before.ru_stime);
    const auto voluntary = (double) (after.ru_nvcsw - before.ru_nvcsw);
    const auto involuntary = (double) (after.ru_nivcsw - before.ru_nivcsw);

    IdleCost cost;
    cost.measured = true;
    cost.cpuMsPerSecond = 1000.0 * cpu / elapsed;
    cost.switchesPerSecond = (voluntary + involuntary) / elapsed;
    cost.wakeupsPerSecond = voluntary / elapsed;
    return cost;
}

/** In the child: loads the bundle, makes the instances, lets them settle, then
    counts what the whole process spends while they idle. */
IdleCost measureIdleInstances (const std::string& bundlePath, int numInstances)
{
    const plain_vst3::Module module (bundlePath);

    if (! module.isLoaded())
        return {};

    std::vector<std::unique_ptr<plain_vst3::Instance>> instances;

    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (std::make_unique<plain_vst3::Instance> (module));

        if (! instances.back()->isValid() || ! instances.back()->start())
            return {};
    }

    std::this_thread::sleep_for (settleTime);

    rusage before {}, after {};
    getrusage (RUSAGE_SELF, &before);
    const auto start = Clock::now();
    std::this_thread::sleep_for (measuredTime);
    getrusage (RUSAGE_SELF, &after);
    return costOver (before, after, std::chrono::duration<double> (Clock::now() - start).count());
}

/** In the child: this build's processors, made and prepared directly, idling in a
    process whose main thread runs JUCE's message loop as an application does, which
    sleeps until something is due (runDispatchLoopUntil would poll every millisecond). */
IdleCost measureIdleProcessorsDirectly (int numInstances)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::vector<std::unique_ptr<juce::AudioProcessor>> processors;

    for (int i = 0; i < numInstances; ++i)
    {
        processors.emplace_back (createPluginFilter());
        processors.back()->prepareToPlay (48000.0, 512);
    }

    const auto milliseconds = [] (auto duration) { return (int) std::chrono::duration_cast<std::chrono::milliseconds> (duration).count(); };
    rusage before {}, after {};
    Clock::time_point start, end;

    juce::Timer::callAfterDelay (milliseconds (settleTime), [&]
    {
        getrusage (RUSAGE_SELF, &before);
        start = Clock::now();

        juce::Timer::callAfterDelay (milliseconds (measuredTime), [&]
        {
            getrusage (RUSAGE_SELF, &after);
            end = Clock::now();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    return costOver (before, after, std::chrono::duration<double> (end - start).count());
}

/** Runs the measurement in a child process, so that it starts from a process
    without the plug-in and nothing of one bundle lingers for the next. An empty
    path measures this build's processors directly. */
IdleCost measureInChildProcess (const std::string& bundlePath, int numInstances)
{
    int fds[2];

    if (pipe (fds) != 0)
        return {};

    const auto child = fork();

    if (child == 0)
    {
        close (fds[0]);
        const auto cost = bundlePath.empty() ? measureIdleProcessorsDirectly (numInstances)
                                             : measureIdleInstances (bundlePath, numInstances);
        const auto written = write (fds[1], &cost, sizeof (cost));
        // The instances are left to the end of the process: their teardown is not measured.
        _exit (written == (ssize_t) sizeof (cost) ? 0 : 1);
    }

    close (fds[1]);
    IdleCost cost;

    if (child < 0 || read (fds[0], &cost, sizeof (cost)) != (ssize_t) sizeof (cost))
        cost = {};

    close (fds[0]);

    if (child > 0)
        waitpid (child, nullptr, 0);

    return cost;
}

std::vector<Bundle> bundles;

void BM_IdleInstances (benchmark::State& state)
{
    const auto numInstances = (int) state.range (0);

    for (auto _ : state)
    {
        for (const auto& bundle : bundles)
        {
            const auto cost = measureInChildProcess (bundle.path, numInstances);

            if (! cost.measured)
            {
                state.SkipWithError (("could not make and idle " + bundle.label).c_str());
                return;
            }

            state.counters[bundle.label + " cpu_ms/s"] = cost.cpuMsPerSecond;
            state.counters[bundle.label + " switches/s"] = cost.switchesPerSecond;
            state.counters[bundle.label + " wakeups/s"] = cost.wakeupsPerSecond;
        }

        state.SetIterationTime (std::chrono::duration<double> (measuredTime).count() * (double) bundles.size());
    }
}

BENCHMARK (BM_IdleInstances)->Arg (1)->Arg (16)->Iterations (1)->Repetitions (repetitions)
    ->UseManualTime()->Unit (benchmark::kSecond);

/** Keeps the counters of every repetition and prints their medians per bundle,
    with each bundle's ratio to the first one given. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                for (const auto& [name, counter] : run.counters)
                    samples[std::stoi (run.run_name.args)][name].push_back (counter.value);
    }

    void printSummary() const
    {
        const char* measures[] { "cpu_ms/s", "switches/s", "wakeups/s" };

        for (const auto& [numInstances, byCounter] : samples)
        {
            std::printf ("\n%d idle instance%s (medians over the repetitions; ratio to %s)\n", numInstances,
                         numInstances == 1 ? "" : "s", bundles.front().label.c_str());
            std::printf ("%-16s %12s %8s %12s %8s %12s %8s\n", "bundle", "CPU ms/s", "ratio", "switches/s", "ratio",
                         "wakeups/s", "ratio");

            for (const auto& bundle : bundles)
            {
                std::printf ("%-16s", bundle.label.c_str());

                for (const auto* measure : measures)
                {
                    const auto value = median (byCounter, bundle.label + " " + measure);
                    const auto reference = median (byCounter, bundles.front().label + " " + measure);
                    std::printf (" %12.2f %8.2f", value, reference > 0.0 ? value / reference : 0.0);
                }

                std::printf ("\n");
            }
        }
    }

private:
    static double median (const std::map<std::string, std::vector<double>>& byCounter, const std::string& name)
    {
        const auto found = byCounter.find (name);

        if (found == byCounter.end() || found->second.empty())
            return 0.0;

        auto values = found->second;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<int, std::map<std::string, std::vector<double>>> samples;
};

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == directLabel)
        {
            bundles.push_back ({ directLabel, {} });
            continue;
        }

        const auto separator = argument.find ('=');

        if (separator == std::string::npos || separator == 0)
        {
            std::fprintf (stderr, "usage: %s [benchmark options] [label=bundle.vst3 | %s ...]\n", argv[0], directLabel);
            return 1;
        }

        bundles.push_back ({ argument.substr (0, separator), argument.substr (separator + 1) });
    }

    if (bundles.empty())
        bundles.push_back ({ "this", TARDIGO_VST3_BUNDLE });

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
