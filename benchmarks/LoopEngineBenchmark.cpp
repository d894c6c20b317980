#include <PluginProcessor.h>
#include <TestPlayHead.h>
#include <TestSignals.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

/*  processBlock per sample at several block sizes, beside the oversampler's upward
    pass alone on the same block (the floor the engine cannot go below) and beside
    a pre-roll block. The three are timed in turn within each iteration, so a
    shared machine's changing load hits them alike; the summary at the end gives
    the medians over the repetitions. */
namespace
{

constexpr double sampleRate = 44100.0;
constexpr int repetitions = 7;

using Clock = std::chrono::steady_clock;

/** The same noise in every buffer, whichever pass it feeds. */
void fillWithNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1);
    testing_helpers::fillWithNoise (buffer, random);
}

/** A processor playing at 120 bpm, "4 Bars", with its own transport and block. */
struct PlayingProcessor
{
    PlayingProcessor (int blockSize, juce::int64 startPosition)
        : processor (std::make_unique<PloverAudioProcessor>()),
          buffer (2, blockSize)
    {
        processor->prepareToPlay (sampleRate, blockSize);

        // "mix" at 0 returns the dry input, only delayed by the latency, so the
        // same block stays noise when fed again and again while the whole wet
        // path still runs.
        processor->state.findParameter (MIX)->setValue (0.0f);

        playHead.setPlaying (120.0, 4, 4, startPosition);
        processor->setPlayHead (&playHead);
        fillWithNoise (buffer);
    }

    ~PlayingProcessor() { processor->setPlayHead (nullptr); }

    /** Returns the nanoseconds the call took. */
    double process (bool advance)
    {
        const auto start = Clock::now();
        processor->processBlock (buffer, midi);
        const auto end = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        if (advance)
            playHead.advance (buffer.getNumSamples());

        return std::chrono::duration<double, std::nano> (end - start).count();
    }

    testing_helpers::TestPlayHead playHead;
    std::unique_ptr<PloverAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

struct UpsamplerAlone
{
    explicit UpsamplerAlone (int blockSize)
        : oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true),
          buffer (2, blockSize)
    {
        oversampler.initProcessing ((size_t) PloverAudioProcessor::maxBlockSize);
        fillWithNoise (buffer);
    }

    double process()
    {
        const juce::dsp::AudioBlock<const float> block (buffer);
        const auto start = Clock::now();
        auto up = oversampler.processSamplesUp (block);
        const auto end = Clock::now();
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        return std::chrono::duration<double, std::nano> (end - start).count();
    }

    juce::dsp::Oversampling<float> oversampler;
    juce::AudioBuffer<float> buffer;
};

void BM_ProcessBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    PlayingProcessor playing (blockSize, 0);
    PlayingProcessor preRoll (blockSize, -1000000000);
    UpsamplerAlone upsampler (blockSize);
    juce::ScopedNoDenormals noDenormals;

    double engineNs = 0.0, oversamplerNs = 0.0, preRollNs = 0.0;

    for (auto _ : state)
    {
        const auto engine = playing.process (true);
        engineNs += engine;
        oversamplerNs += upsampler.process();
        preRollNs += preRoll.process (false);
        state.SetIterationTime (engine * 1.0e-9);
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["processBlock_ns"] = engineNs / samples;
    state.counters["oversampler_ns"] = oversamplerNs / samples;
    state.counters["ratio"] = engineNs / oversamplerNs;
    state.counters["preRoll_ns"] = preRollNs / samples;
    state.counters["preRoll_ratio"] = preRollNs / engineNs;
}

BENCHMARK (BM_ProcessBlock)
    ->Arg (64)->Arg (512)->Arg (4096)->Arg (16384)
    ->UseManualTime()
    ->Repetitions (repetitions)
    ->ReportAggregatesOnly (true);

/** Keeps the median counters of each block size for the summary. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const auto isSingleRun = run.run_type == Run::RT_Iteration && run.repetitions <= 1;

            if (run.error_occurred || ! (isMedian || isSingleRun))
                continue;

            auto& row = rows[std::stoi (run.run_name.args)];

            for (const auto& [name, counter] : run.counters)
                row[name] = counter.value;
        }
    }

    void printSummary()
    {
        std::printf ("\n%8s %16s %16s %8s %16s %14s\n", "block", "processBlock", "oversampler", "ratio",
                     "pre-roll block", "pre/normal");

        for (auto& [size, row] : rows)
            std::printf ("%8d %13.3f ns %13.3f ns %8.3f %13.3f ns %14.3f\n", size, row["processBlock_ns"],
                         row["oversampler_ns"], row["ratio"], row["preRoll_ns"], row["preRoll_ratio"]);

        std::printf ("(medians of %d repetitions; ns per sample frame, both channels;\n"
                     " ratio = processBlock / the oversampler's upward pass alone)\n", repetitions);
    }

private:
    std::map<int, std::map<std::string, double>> rows;
};

} // namespace

int main (int argc, char** argv)
{
    // The processor's parameters and timer need a message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
