#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "TestPlayHead.h"
#include "TestSignals.h"

#include <functional>
#include <optional>
#include <vector>

namespace host_testing
{

using testing_helpers::TestPlayHead;
using testing_helpers::fillWithNoise;

/** Finds the bundle's plug-in description; fails the test when it cannot be scanned. */
inline std::optional<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TARDIGO_VST3_BUNDLE);

    if (found.isEmpty())
        return std::nullopt;

    return *found.getFirst();
}

/** Creates a fresh instance of the built bundle, prepared for the given rate and block size. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    auto description = describeBundle();

    if (! description.has_value())
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << error;
        return nullptr;
    }

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

/** Runs the message loop a little, so that asynchronous host-side updates arrive. */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Feeds blocks of stereo noise through the plug-in, calling `beforeBlock` (when
    given) ahead of each; succeeds when the output is the input delayed by the
    latency the plug-in reports, sample for sample across block ends and with
    silence before the first block, or names the first sample that differs. */
inline ::testing::AssertionResult passesNoiseThroughDelayedByItsLatency (juce::AudioPluginInstance& plugin, int blockSize,
                                                                        int numBlocks, juce::int64 seed,
                                                                        const std::function<void (int)>& beforeBlock = {})
{
    juce::Random random (seed);
    juce::MidiBuffer midi;
    const auto latency = plugin.getLatencySamples();
    std::vector<float> input[2];

    for (int block = 0; block < numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block);

        juce::AudioBuffer<float> buffer (2, blockSize);
        fillWithNoise (buffer, random);

        for (int channel = 0; channel < 2; ++channel)
            input[channel].insert (input[channel].end(), buffer.getReadPointer (channel),
                                   buffer.getReadPointer (channel) + blockSize);

        plugin.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = block * blockSize + i;
                const auto expected = t < latency ? 0.0f : input[channel][(size_t) (t - latency)];

                if (buffer.getSample (channel, i) != expected)
                    return ::testing::AssertionFailure() << "block " << block << " channel " << channel << " sample " << i
                                                         << ": " << buffer.getSample (channel, i)
                                                         << " instead of " << expected
                                                         << " (the input " << latency << " samples earlier)";
            }
    }

    return ::testing::AssertionSuccess();
}

inline juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

/** The host's side of an open editor: a plain window on the desktop holding it. */
class EditorHolder : public juce::Component
{
public:
    explicit EditorHolder (juce::AudioProcessorEditor& editorToHold)
        : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setTopLeftPosition (20, 20);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~EditorHolder() override
    {
        removeFromDesktop();
        removeChildComponent (&editor);
    }

    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }

private:
    juce::AudioProcessorEditor& editor;
};

} // namespace host_testing
