/*
 * Loads the built VST3 bundle through the shared host fixture and checks what a host sees of it:
 * its scanned description, its first three parameters and their default texts, one stereo bus each
 * way without MIDI, a reported latency equal to a reference oversampler's, and audio passing
 * through delayed by exactly that latency while stopped. Each test makes its own instance,
 * prepared for the rate and block size it passes.
 */
#include "HostFixture.h"

#include <juce_dsp/juce_dsp.h>

using namespace host_testing;

TEST (PluginInHost, DescribesItselfAsTheProduct)
{
    auto description = describeBundle();
    ASSERT_TRUE (description.has_value()) << "bundle not found or not scannable: " << TARDIGO_VST3_BUNDLE;

    EXPECT_EQ (description->name, "Quillon Tardigo");
    EXPECT_EQ (description->manufacturerName, "Quillon Audio");
    EXPECT_EQ (description->version, "1.0.3");
    // The check uses contains, so a category that carries further tags beside "Fx" still passes.
    EXPECT_TRUE (description->category.contains ("Fx")) << description->category;
    EXPECT_FALSE (description->isInstrument);
}

TEST (PluginInHost, ShowsItsThreeParametersWithNamesAndDefaultTexts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Expected { const char* name; const char* text; };
    // Matched by index against getParameters(), so the plug-in must list these three first and in
    // this order.
    const Expected expected[] { { "Tardigo", "On" }, { "Dry/Wet", "0/100" }, { "Loop Time", "4 Bars" } };

    const auto& parameters = plugin->getParameters();
    // Any parameters past the third are left unchecked.
    ASSERT_GE (parameters.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].text);
    }
}

TEST (PluginInHost, HasOneStereoBusEachWayAndNoMidi)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST (PluginInHost, ReportsTheOversamplerLatencyWhateverTheRateAndBlockSize)
{
    // Only its latency is read, and the loop below expects the same value at every rate and block
    // size.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true);
    const auto expectedLatency = (int) reference.getLatencyInSamples();
    ASSERT_GT (expectedLatency, 0);

    for (auto [rate, block] : { std::pair { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 4096 } })
    {
        SCOPED_TRACE (rate);
        auto plugin = loadPlugin (rate, block);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getLatencySamples(), expectedLatency);
    }
}

TEST (PluginInHost, PassesAudioThroughDelayedByItsLatencyWhileTheTransportIsStopped)
{
    constexpr int blockSize = 512;
    auto plugin = loadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);

    TestPlayHead playHead;
    playHead.setPlaying (120.0, 4, 4, 0);
    // The tempo and signature are set first, then the transport stops, so the plug-in sees a
    // described but stopped position.
    playHead.setStopped();
    plugin->setPlayHead (&playHead);

    EXPECT_TRUE (passesNoiseThroughDelayedByItsLatency (*plugin, blockSize, 8, 42));

    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
}
