#include "HostFixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace host_testing;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A second of "1/2" loops at 120 bpm in 4/4: one boundary at the start and one
// at the end, with a whole cycle of playback between them.
constexpr int numBlocks = (int) sampleRate / blockSize + 2;

// Noise in -1..1 comes out of the 2x upsampler and the crossfade at up to about
// 2 here; an uninitialised channel fed back into the loop grows far beyond.
constexpr float loudestSaneSample = 4.0f;

struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet input, output;
    bool accepted;
    bool inputSwitchedOff = false;
};

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

using Output = std::vector<std::vector<float>>;

/** Plays blocks of noise with the transport running, as a host would with
    the instance's current layout; returns what each output channel held. */
Output playNoise (juce::AudioPluginInstance& plugin)
{
    auto* loopTime = findParameterNamed (plugin, "Loop Time");

    if (loopTime == nullptr)
        return {};

    loopTime->setValueNotifyingHost (0.0f);
    TestPlayHead playHead;
    playHead.setPlaying (120.0, 4, 4, 0);
    plugin.setPlayHead (&playHead);

    const auto numChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    Output output ((size_t) plugin.getTotalNumOutputChannels());
    juce::Random random (11);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        fillWithNoise (buffer, random);
        plugin.processBlock (buffer, midi);
        playHead.advance (blockSize);

        for (size_t channel = 0; channel < output.size(); ++channel)
            output[channel].insert (output[channel].end(), buffer.getReadPointer ((int) channel),
                                    buffer.getReadPointer ((int) channel) + blockSize);
    }

    plugin.setPlayHead (nullptr);
    return output;
}

int countNonFinite (const Output& output)
{
    int count = 0;

    for (const auto& channel : output)
        count += (int) std::count_if (channel.begin(), channel.end(), [] (float x) { return ! std::isfinite (x); });

    return count;
}

float peakOf (const Output& output)
{
    auto peak = 0.0f;

    for (const auto& channel : output)
        for (auto sample : channel)
            peak = juce::jmax (peak, std::abs (sample));

    return peak;
}

} // namespace

/*  The engine loops a stereo pair. A layout it was not made for is refused, so
    the host keeps it on stereo; none, accepted or not, may let an output channel
    without an input carry what happened to be in memory. */
TEST (BusLayoutsInHost, AcceptsStereoOnlyAndNeverOutputsGarbage)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    const LayoutCase cases[] {
        { "stereo -> stereo", stereo, stereo, true },
        { "mono -> mono", mono, mono, false },
        { "mono -> stereo", mono, stereo, false },
        { "stereo -> mono", stereo, mono, false },
        { "LCR -> LCR", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { "5.1 -> 5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        // VST3 lets the host switch a bus off whatever the plug-in supports; the
        // plug-in then gets silence on that bus.
        { "disabled -> stereo", juce::AudioChannelSet::disabled(), stereo, true, true },
    };

    const auto runtime = keepPluginRuntimeUp();
    std::optional<Output> stereoOutput;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        // A host changes the layout of an inactive instance only.
        plugin->releaseResources();
        const auto requested = layoutOf (c.input, c.output);
        EXPECT_EQ (plugin->setBusesLayout (requested), c.accepted);
        EXPECT_TRUE (plugin->getBusesLayout() == (c.accepted ? requested : layoutOf (stereo, stereo)));
        plugin->prepareToPlay (sampleRate, blockSize);

        const auto output = playNoise (*plugin);
        ASSERT_FALSE (output.empty());
        EXPECT_EQ (countNonFinite (output), 0);
        EXPECT_LE (peakOf (output), loudestSaneSample);

        if (c.input == stereo && c.output == stereo)
            stereoOutput = output;
        else if (! c.accepted)
            EXPECT_TRUE (stereoOutput.has_value() && output == *stereoOutput) << "a refused layout plays as stereo does";

        if (c.inputSwitchedOff)
            EXPECT_EQ (peakOf (output), 0.0f);
        else
            EXPECT_GT (peakOf (output), 0.0f);
    }
}
