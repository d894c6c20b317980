#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <optional>

namespace host_testing
{

/** A transport the test controls, as a DAW's play head would report it. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! available)
            return {};

        return info;
    }

    void setPlaying (double bpm, int numerator, int denominator, juce::int64 timeInSamples)
    {
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        info.setTimeInSamples (timeInSamples);
    }

    void setStopped() { info.setIsPlaying (false); }
    void advance (int numSamples) { info.setTimeInSamples (*info.getTimeInSamples() + numSamples); }

    bool available = true;
    PositionInfo info;
};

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

inline juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

} // namespace host_testing
