#include "HostFixture.h"

using namespace host_testing;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;

struct BlockCase
{
    const char* name;
    int numSamples;
    /** Whether the block is processed; otherwise it comes back silent. */
    bool processed;
};

// VST3 lets a host send at most the block size it set up; JUCE's host passes
// its buffer's length through as it is, so these reach the plug-in unchanged.
const BlockCase blockCases[] {
    { "ThePreparedSize", preparedBlockSize, true },
    { "OneSampleLonger", preparedBlockSize + 1, false },
    { "EightTimesLonger", 8 * preparedBlockSize, false },
};

void PrintTo (const BlockCase& c, std::ostream* out) { *out << c.name; }

std::string blockCaseName (const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; }

class BlockSizeTest : public ::testing::TestWithParam<BlockCase> {};

/** Succeeds when the block holds the input delayed by the latency, with silence before it. */
::testing::AssertionResult holdsInputDelayedBy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                                                int latency)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto expected = i < latency ? 0.0f : input.getSample (channel, i - latency);

            if (output.getSample (channel, i) != expected)
                return ::testing::AssertionFailure() << "channel " << channel << " sample " << i << ": "
                                                     << output.getSample (channel, i) << " instead of " << expected;
        }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isSilent (const juce::AudioBuffer<float>& output)
{
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (output.getSample (channel, i) != 0.0f)
                return ::testing::AssertionFailure() << "channel " << channel << " sample " << i << " is "
                                                     << output.getSample (channel, i);

    return ::testing::AssertionSuccess();
}

} // namespace

// A block longer than the host set up comes back silent instead of being
// written past the end of the framework's buffers, and the plug-in carries on
// as if it had never come.
TEST_P (BlockSizeTest, ProcessesBlocksUpToThePreparedSizeAndSilencesLongerOnes)
{
    auto plugin = loadPlugin (sampleRate, preparedBlockSize);
    ASSERT_NE (plugin, nullptr);

    TestPlayHead stopped;
    stopped.setPlaying (120.0, 4, 4, 0);
    stopped.setStopped();
    plugin->setPlayHead (&stopped);

    juce::Random random (4096);
    juce::AudioBuffer<float> input (2, GetParam().numSamples);
    fillWithNoise (input, random);
    juce::AudioBuffer<float> buffer (input);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    if (GetParam().processed)
    {
        EXPECT_TRUE (holdsInputDelayedBy (buffer, input, plugin->getLatencySamples()));
    }
    else
    {
        EXPECT_TRUE (isSilent (buffer));
        EXPECT_TRUE (passesNoiseThroughDelayedByItsLatency (*plugin, preparedBlockSize, 4, 12))
            << "the plug-in does not carry on as before the long block";
    }

    plugin->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (EngineInHost, BlockSizeTest, ::testing::ValuesIn (blockCases), blockCaseName);
