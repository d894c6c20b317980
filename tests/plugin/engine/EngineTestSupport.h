#pragma once

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include "TestPlayHead.h"
#include "TestSignals.h"

#include <cstring>
#include <memory>
#include <optional>

namespace engine_testing
{

using testing_helpers::fillWithNoise;

/** The shared transport, which can also say what the reference model is told. */
class TestPlayHead : public testing_helpers::TestPlayHead
{
public:
    /** Empty when the processor should see no position. */
    std::optional<PositionInfo> positionForModel() const
    {
        if (! available)
            return std::nullopt;

        return info;
    }
};

inline std::unique_ptr<PloverAudioProcessor> makePreparedProcessor (double sampleRate, int blockSize = 512)
{
    auto processor = std::make_unique<PloverAudioProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Sets a parameter from its ranged value, as a host would. */
inline void setRangedParameter (PloverAudioProcessor& processor, const juce::String& paramID, float rangedValue, float maximum)
{
    processor.state.findParameter (paramID)->setValue (rangedValue / maximum);
}

inline void setLoopChoice (PloverAudioProcessor& processor, int choice)
{
    setRangedParameter (processor, LOOP, (float) choice, 4.0f);
}

inline void fillWithConstant (juce::AudioBuffer<float>& buffer, float value)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
}

inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Index of the first sample whose bits differ, or -1 when both buffers match exactly. */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            if (! sameBits (a.getSample (channel, i), b.getSample (channel, i)))
                return i;

    return -1;
}

/** What a processor that has heard nothing yet leaves of `input` when it stays dry. */
inline juce::AudioBuffer<float> delayedFromSilence (const juce::AudioBuffer<float>& input, int delay)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        if (delay < input.getNumSamples())
            result.copyFrom (channel, delay, input, channel, 0, input.getNumSamples() - delay);

    return result;
}

inline void processBlock (PloverAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

} // namespace engine_testing
