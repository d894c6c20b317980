#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testing_helpers
{

/** Fills every channel with different deterministic noise in -1..1. */
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
}

} // namespace testing_helpers
