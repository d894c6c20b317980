#include "HostFixture.h"

#include <juce_dsp/juce_dsp.h>

using namespace host_testing;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// 120 bpm in 4/4 with "1/2": one cycle is a second.
constexpr int period = 48000;
constexpr int numBlocks = period / blockSize + 1;

/** The same 2x upsampler the engine records through, fed the same blocks. */
class Upsampler
{
public:
    Upsampler()
    {
        oversampler.initProcessing (16384);
    }

    void append (const juce::AudioBuffer<float>& block)
    {
        juce::ScopedNoDenormals noDenormals;
        const auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (block));

        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                samples[(size_t) channel].push_back (up.getSample (channel, (int) i));
    }

    std::vector<float> samples[2];

private:
    juce::dsp::Oversampling<float> oversampler { 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true };
};

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    auto* parameter = findParameterNamed (plugin, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (normalised);
}

} // namespace

TEST (EngineInHost, FirstCycleReplaysTheInputAtHalfSpeedAndFadesIntoTheNext)
{
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    setParameter (*plugin, "Loop Time", 0.0f);
    TestPlayHead playHead;
    playHead.setPlaying (120.0, 4, 4, 0);
    plugin->setPlayHead (&playHead);

    juce::Random random (2024);
    juce::MidiBuffer midi;
    Upsampler upsampler;
    std::vector<float> output[2];

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillWithNoise (buffer, random);
        upsampler.append (buffer);
        plugin->processBlock (buffer, midi);
        playHead.advance (blockSize);

        for (int channel = 0; channel < 2; ++channel)
            output[channel].insert (output[channel].end(), buffer.getReadPointer (channel),
                                    buffer.getReadPointer (channel) + blockSize);
    }

    plugin->setPlayHead (nullptr);

    // Last block's recording, made at the second boundary, as it lands at index 0.
    constexpr int lastBlockStart = (numBlocks - 1) * blockSize;

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        const auto& up = upsampler.samples[channel];
        const auto& out = output[channel];

        // Fade-in from the cleared recording, then recorded sample j at output sample j.
        EXPECT_EQ (out[0], 0.0f);

        for (int j = 100; j < period; ++j)
            ASSERT_EQ (out[(size_t) j], up[(size_t) j]) << j;

        // At the next boundary the old cycle's continuation fades into the new recording.
        auto gain = 0.0f;

        for (int k = 0; k < 100; ++k, gain += 0.01f)
        {
            const auto expected = gain * up[(size_t) (2 * lastBlockStart + k)] + (1.0f - gain) * up[(size_t) (period + k)];
            ASSERT_EQ (out[(size_t) (period + k)], expected) << k;
        }
    }
}

//==============================================================================
namespace
{

struct DryCase
{
    const char* name;
    int blockSize;
    bool switchedOff;
    std::function<void (juce::AudioPluginInstance&, TestPlayHead&, int block)> beforeBlock;
};

void setHostBypass (juce::AudioPluginInstance& plugin, bool shouldBypass)
{
    auto* bypass = plugin.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (shouldBypass ? 1.0f : 0.0f);
}

/** Lets the 4 ms switch-off ramp run out on silence, which leaves silence behind
    in the delay as well, so the stream that follows starts from nothing. */
void switchOffAndSettle (juce::AudioPluginInstance& plugin, int blockSizeToUse)
{
    constexpr int rampLength = (int) (0.004 * sampleRate);
    setParameter (plugin, "Tardigo", 0.0f);
    juce::AudioBuffer<float> silence (2, blockSizeToUse);
    juce::MidiBuffer midi;

    for (int done = 0; done <= rampLength; done += blockSizeToUse)
    {
        silence.clear();
        plugin.processBlock (silence, midi);
    }
}

} // namespace

/*  The host delays every other track by the latency the instance reports, so a
    dry path must come out exactly that late to stay in line with them. */
TEST (EngineInHost, DryPathsAreDelayedByTheReportedLatency)
{
    const DryCase cases[] {
        { "transport stopped", blockSize, false,
          [] (juce::AudioPluginInstance&, TestPlayHead& head, int) { head.setStopped(); } },
        { "host bypass on while playing", blockSize, false,
          [] (juce::AudioPluginInstance& plugin, TestPlayHead&, int block) { if (block == 0) setHostBypass (plugin, true); } },
        { "switched off while playing", blockSize, true, nullptr },
        { "switched off, transport and host bypass switching", 7, true,
          [] (juce::AudioPluginInstance& plugin, TestPlayHead& head, int block)
          {
              head.info.setIsPlaying (block % 3 != 1);
              setHostBypass (plugin, block % 2 == 1);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_GT (plugin->getLatencySamples(), 0);

        TestPlayHead playHead;
        playHead.setPlaying (120.0, 4, 4, 0);
        plugin->setPlayHead (&playHead);

        if (c.switchedOff)
            switchOffAndSettle (*plugin, c.blockSize);

        const auto advanceAndSwitch = [&] (int block)
        {
            if (block > 0)
                playHead.advance (c.blockSize);

            if (c.beforeBlock)
                c.beforeBlock (*plugin, playHead, block);
        };

        EXPECT_TRUE (passesNoiseThroughDelayedByItsLatency (*plugin, c.blockSize, 40, 7, advanceAndSwitch));

        plugin->setPlayHead (nullptr);
    }
}
