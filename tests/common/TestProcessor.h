#pragma once

#include <fulcra_lib/fulcra_lib.h>

namespace testing_helpers
{

/** The smallest concrete processor on the library's base: stereo in and out,
    no audio work and no editor. Tests derive from it for parameters or hooks. */
class TestProcessor : public fulcra::TavoAudioProcessor
{
public:
    TestProcessor()
        : fulcra::TavoAudioProcessor (BusesProperties()
                                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

} // namespace testing_helpers
